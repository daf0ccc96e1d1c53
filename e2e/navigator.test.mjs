// The structure navigator in the real window: building a story's parts, chapters and scenes,
// renaming and deleting them, dragging scenes with the keyboard, and the story view around it.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { clickButton, clickTitled, frames, makeStory, openStory, textsOf, toLibrary, waitForText, waitForTexts } from './library-support.mjs';

const NAV = '[data-testid="structure-navigator"]';

/** Titles of the scenes of one chapter, as the navigator shows them. */
function sceneTitles(app, chapterId) {
  return textsOf(app, `[data-chapter-id="${chapterId}"] [data-testid="scene-title"]`);
}

/** Every row of the tree, top to bottom: parts in capitals as stored, chapters and scenes. */
function treeRows(app) {
  return app.page.$$eval(
    `${NAV} [data-testid="part-title"], ${NAV} [data-testid="chapter-title"], ${NAV} [data-testid="scene-title"]`,
    (els) => els.map((el) => `${el.dataset.testid.split('-')[0]}:${el.textContent.trim()}`),
  );
}

/** Picks up a scene by its grip with the keyboard. */
async function pickUpScene(app, sceneId) {
  await app.page.$eval(`[data-scene-id="${sceneId}"] [data-testid="scene-grip"]`, (el) => el.focus());
  await app.page.keyboard.press('Space');
  await app.page.waitForSelector('[data-testid="scene-row"][data-dragging]');
}

/** Presses an arrow key `presses` times; `selector` must then be the drop target under the dragged item. */
async function moveOnto(app, key, selector, presses) {
  for (let i = 0; i < presses; i++) {
    await app.page.keyboard.press(key);
    await frames(app);
  }
  await app.page.waitForSelector(`${selector}[data-drop-over]`, { timeout: 2000 });
}

/** Picks up a chapter by its grip with the keyboard. */
async function pickUpChapter(app, chapterId) {
  await app.page.$eval(`[data-chapter-id="${chapterId}"] [data-testid="chapter-grip"]`, (el) => el.focus());
  await app.page.keyboard.press('Space');
  await app.page.waitForSelector(`[data-chapter-id="${chapterId}"].shadow-lg`);
}

/** Presses a grip with the mouse and starts a drag; the button stays down. */
async function pressGrip(app, grip) {
  await app.page.hover(grip);
  const from = await settledBox(app, grip);
  await app.page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await app.page.mouse.down();
  await app.page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 + 8, { steps: 2 });
}

/** The box of `selector` once it stands still (rows slide into place after a drop). */
async function settledBox(app, selector) {
  let box = await (await app.page.$(selector)).boundingBox();
  for (;;) {
    await frames(app);
    const next = await (await app.page.$(selector)).boundingBox();
    if (next.x === box.x && next.y === box.y) return next;
    box = next;
  }
}

/** Moves the held mouse onto the middle of `target` and waits until it is the drop target. */
async function pointTo(app, target) {
  const to = await settledBox(app, target);
  const point = { x: to.x + to.width / 2, y: to.y + to.height / 2 };
  await app.page.mouse.move(point.x, point.y, { steps: 8 });
  await app.page.waitForSelector(`${target}[data-drop-over]`, { timeout: 2000 });
  return point;
}

/** Lets go of the mouse and waits until clicks reach the page again (a drop swallows the next ones for a moment). */
async function release(app) {
  await app.page.mouse.up();
  await app.page.waitForFunction(
    () => {
      let arrived = false;
      const seen = () => (arrived = true);
      document.body.addEventListener('click', seen);
      document.body.dispatchEvent(new MouseEvent('click'));
      document.body.removeEventListener('click', seen);
      return arrived;
    },
    { polling: 'raf' },
  );
}

async function pointerOnto(app, grip, target) {
  await pressGrip(app, grip);
  return pointTo(app, target);
}

/** Where an element is drawn now, transforms included. */
const drawnBox = (app, selector) => app.page.$eval(selector, (el) => { const r = el.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }; });

/** Runs a store operation's confirmation with the scripted answer and waits for the host to ask. */
async function answerNextConfirm(app, answer) {
  await app.call('test.scriptAnswers', { answers: [answer] });
}

describe('the structure navigator', () => {
  let app;
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
  });
  after(async () => app?.close());
  beforeEach(async () => toLibrary(app));

  it('builds a new story from nothing with counted default titles', async () => {
    await makeStory(app, { title: 'Salt & Iron', genre: 'Adventure' });
    await app.call('library.loadStories');
    await openStory(app, 'Salt & Iron');
    await waitForText(app, `${NAV} p`, 'No chapters yet.');
    await waitForText(app, '[data-testid="navigator-story"] div', 'Adventure');
    assert.equal(await app.page.$eval('[data-testid="tab-structure"]', (el) => el.getAttribute('aria-selected')), 'true');

    await clickTitled(app, 'New part', NAV);
    await waitForText(app, '[data-testid="part-title"]', 'Part 1');
    const [part] = await app.page.$$eval('[data-testid="part-block"]', (els) => els.map((el) => el.dataset.partId));
    assert.ok(await app.page.$(`[data-testid="part-drop-${part}"]`), 'an empty part shows its dashed area');
    await clickButton(app, '+ Add a chapter', NAV);
    await waitForText(app, '[data-testid="chapter-title"]', 'Chapter 1');
    await clickTitled(app, 'New chapter', NAV);
    await clickTitled(app, 'New chapter', NAV);
    await clickTitled(app, 'New part', NAV);
    assert.deepEqual(
      await waitForTexts(app, `${NAV} [data-testid="part-title"], ${NAV} [data-testid="chapter-title"]`, ['Chapter 2', 'Chapter 3', 'Part 1', 'Chapter 1', 'Part 2']),
      ['Chapter 2', 'Chapter 3', 'Part 1', 'Chapter 1', 'Part 2'],
    );

    // "+ Add a scene" makes an untitled scene and opens it.
    await clickButton(app, '+ Add a scene', `[data-testid="chapter-block"]:first-child`);
    await waitForText(app, '[data-testid="scene-title"]', 'Untitled Scene');
    const open = await app.page.$eval('[data-testid="scene-row"]', (el) => el.dataset.sceneId);
    await app.page.waitForFunction(
      (id) => window.__velnor.call('library.snapshot').then((s) => s.set.activeSceneId === id),
      {},
      open,
    );
  });

  it('puts the caret into the text of a scene made with either add button', async () => {
    const ids = await makeStory(app, { title: 'Caret', chapters: [{ title: 'Empty' }, { title: 'Full', scenes: [{ title: 'First' }] }] });
    await app.call('library.loadStories');
    await openStory(app, 'Caret');
    const cases = [
      ['+ Add a scene', ids.Empty, () => clickButton(app, '+ Add a scene', `[data-chapter-id="${ids.Empty}"]`)],
      // The row's "+" shows on hover; the keyboard reaches it too.
      ['Add scene', ids.Full, async () => {
        await app.page.hover(`[data-chapter-id="${ids.Full}"] [data-testid="chapter-row"]`);
        await clickTitled(app, 'Add scene', `[data-chapter-id="${ids.Full}"] [data-testid="chapter-row"]`);
      }],
    ];
    for (const [button, chapterId, click] of cases) {
      const before = (await app.call('library.snapshot')).upsert.scenes.map((s) => s.id);
      await click();
      const made = await app.page.waitForFunction(
        (known, chapter) =>
          window.__velnor.call('library.snapshot').then((s) => {
            const scene = s.upsert.scenes.find((x) => !known.includes(x.id) && x.chapter_id === chapter);
            return scene && s.set.activeSceneId === scene.id ? scene.id : null;
          }),
        { timeout: 5000 },
        before,
        chapterId,
      );
      const sceneId = await made.jsonValue();
      await app.page.waitForFunction(() => document.activeElement?.matches('[data-testid="scene-text"]'), { timeout: 5000 });
      await app.page.keyboard.type(`Typed after ${button}`);
      await waitForText(app, '[data-testid="scene-text"]', `Typed after ${button}`);
      assert.equal((await app.call('library.snapshot')).set.activeSceneId, sceneId, button);
    }
  });

  it("opens the settings from the foot of the story view's rail without leaving the story", async () => {
    const ids = await makeStory(app, { title: 'Settled' });
    await app.call('library.loadStories');
    await openStory(app, 'Settled');
    const rail = await app.page.$eval('[data-testid="left-rail"]', (el) => el.getBoundingClientRect().bottom);
    const button = await app.page.$eval('[data-testid="rail-settings"]', (el) => ({ bottom: el.getBoundingClientRect().bottom, label: el.getAttribute('aria-label') }));
    assert.equal(button.label, 'Settings');
    assert.ok(rail - button.bottom < 16, `the entry sits at the rail's foot (${button.bottom} of ${rail})`);
    await app.page.click('[data-testid="rail-settings"]');
    await app.page.waitForSelector('[data-testid="settings-panel"]');
    await app.page.keyboard.press('Escape');
    await app.page.waitForSelector('[data-testid="settings-panel"]', { hidden: true });
    assert.ok(await app.page.$('[data-testid="story-view"]'), 'still in the story');
    assert.equal((await app.call('library.snapshot')).set.activeStoryId, ids.story);
  });

  it('cuts a long story title short with the whole of it on hover and read out, and keeps buttons on one line', async () => {
    const title =
      'The Very Long and Winding Account of a Lighthouse Keeper Who Counted Every Step to the Lamp Room, ' +
      'Wrote Each Night in a Ledger Bound in Sailcloth, and Never Once Missed the Turning of the Tide';
    await makeStory(app, { title, chapters: [{ title: 'One', scenes: [{ title: 'Dawn' }] }] });
    await app.call('library.loadStories');
    await openStory(app, title);
    const shown = (selector) =>
      app.page.$eval(selector, (el) => ({ cut: el.scrollWidth > el.clientWidth, hover: el.getAttribute('title'), text: el.textContent.trim() }));
    assert.deepEqual(await shown('[data-testid="navigator-story-title"]'), { cut: true, hover: title, text: title });
    await clickTitled(app, 'Corkboard view', NAV);
    await app.page.waitForSelector('[data-testid="corkboard-title"]');
    assert.deepEqual(await shown('[data-testid="corkboard-title"]'), { cut: true, hover: `${title} — Corkboard`, text: `${title} — Corkboard` });
    // One line: the button is no taller than its own line of text and its padding.
    const list = await app.page.$eval('[title="Back to list view"]', (el) => ({ height: el.getBoundingClientRect().height, line: parseFloat(getComputedStyle(el).lineHeight) }));
    assert.ok(list.height < 2 * list.line, `"List view" on one line (${list.height} px high, lines of ${list.line} px)`);
  });

  it('renames parts and scenes, keeping a part title when the new one is empty', async () => {
    const ids = await makeStory(app, {
      title: 'Renaming',
      parts: [{ title: 'Beginnings', chapters: [{ title: 'One', scenes: [{ title: 'Dawn' }] }] }],
    });
    await app.call('library.loadStories');
    await openStory(app, 'Renaming');
    await app.page.click(`[data-part-id="${ids.Beginnings}"] [data-testid="part-title"]`, { clickCount: 2 });
    await app.page.waitForSelector('[data-testid="rename-field"]');
    await app.page.keyboard.press('Backspace');
    await app.page.keyboard.press('Enter');
    await waitForText(app, '[data-testid="part-title"]', 'Beginnings');

    await app.page.click(`[data-scene-id="${ids.Dawn}"] [data-testid="scene-title"]`, { clickCount: 2 });
    await app.page.waitForSelector('[data-testid="rename-field"]');
    await app.page.keyboard.type('Dusk');
    await app.page.keyboard.press('Escape'); // puts the stored title back
    await waitForText(app, '[data-testid="scene-title"]', 'Dawn');

    await app.page.hover(`[data-scene-id="${ids.Dawn}"]`);
    await app.page.click(`[data-scene-id="${ids.Dawn}"] [data-testid="scene-menu-button"]`);
    await clickButton(app, 'Rename', '[role="menu"]');
    await app.page.waitForSelector('[data-testid="rename-field"]');
    await app.page.keyboard.press('Backspace');
    await app.page.keyboard.press('Enter');
    await waitForText(app, `[data-scene-id="${ids.Dawn}"] [data-testid="scene-title"]`, 'Untitled Scene');
    const snapshot = await app.call('library.snapshot');
    assert.equal(snapshot.upsert.scenes.find((s) => s.id === ids.Dawn).title, '');
  });

  it('keeps chapter details: title, status, part and notes', async () => {
    const ids = await makeStory(app, {
      title: 'Details',
      chapters: [{ title: 'Loose' }],
      parts: [{ title: 'Act One' }],
    });
    await app.call('library.loadStories');
    await openStory(app, 'Details');
    await clickButton(app, 'Loose', NAV);
    await app.page.waitForSelector('[data-testid="chapter-details"]');
    const details = `[data-chapter-id="${ids.Loose}"] [data-testid="chapter-details"]`;
    await app.page.click(`${details} input[name="chapter-title"]`, { clickCount: 3 });
    await app.page.keyboard.type('Found');
    await app.page.keyboard.press('Enter');
    await waitForText(app, '[data-testid="chapter-title"]', 'Found');
    await app.page.select(`${details} select[name="chapter-status"]`, 'in_progress');
    await app.page.waitForSelector(`[data-chapter-id="${ids.Loose}"] [data-testid="chapter-status-dot"][title="In Progress"]`);
    await app.page.type(`${details} textarea[name="chapter-notes"]`, 'Move the storm here.');
    await app.page.click(`${details} input[name="chapter-title"]`); // leaving the notes saves them
    await app.page.select(`${details} select[name="chapter-part"]`, ids['Act One']);
    await app.page.waitForSelector(`[data-part-id="${ids['Act One']}"] [data-chapter-id="${ids.Loose}"]`);
    const chapter = (await app.call('library.snapshot')).upsert.chapters.find((c) => c.id === ids.Loose);
    assert.deepEqual([chapter.title, chapter.status, chapter.notes, chapter.part_id], ['Found', 'in_progress', 'Move the storm here.', ids['Act One']]);
  });

  it('moves a scene with the keyboard within its chapter and onto another chapter', async () => {
    const ids = await makeStory(app, {
      title: 'Dragging',
      chapters: [
        { title: 'First', scenes: [{ title: 'a' }, { title: 'b' }, { title: 'c' }] },
        { title: 'Second', scenes: [{ title: 'd' }, { title: 'e' }] },
      ],
    });
    await app.call('library.loadStories');
    await openStory(app, 'Dragging');
    await waitForText(app, '[data-testid="scene-title"]', 'e');

    // The first of three dropped on the third goes last.
    await pickUpScene(app, ids.a);
    await moveOnto(app, 'ArrowDown', `[data-scene-id="${ids.c}"]`, 2);
    await app.page.keyboard.press('Space');
    assert.deepEqual(await waitForTexts(app, `[data-chapter-id="${ids.First}"] [data-testid="scene-title"]`, ['b', 'c', 'a']), ['b', 'c', 'a']);

    // Onto the other chapter's row: the first scene there.
    await pickUpScene(app, ids.c);
    await moveOnto(app, 'ArrowDown', `[data-chapter-id="${ids.Second}"] [data-testid="chapter-row"]`, 2);
    await app.page.keyboard.press('Enter');
    assert.deepEqual(await waitForTexts(app, `[data-chapter-id="${ids.Second}"] [data-testid="scene-title"]`, ['c', 'd', 'e']), ['c', 'd', 'e']);
    assert.deepEqual(await sceneTitles(app, ids.First), ['b', 'a']);

    // Escape puts it back.
    await pickUpScene(app, ids.b);
    await app.page.keyboard.press('ArrowDown');
    await app.page.keyboard.press('Escape');
    await app.page.waitForSelector('[data-testid="scene-row"][data-dragging]', { hidden: true });
    assert.deepEqual(await sceneTitles(app, ids.First), ['b', 'a']);

    // What the tree shows is what the database holds.
    await app.call('library.loadStructure', { storyId: ids.story });
    assert.deepEqual(await sceneTitles(app, ids.Second), ['c', 'd', 'e']);
    assert.deepEqual(await sceneTitles(app, ids.First), ['b', 'a']);
  });

  it('moves chapters with the keyboard into an empty part and into a part beside another chapter', async () => {
    const ids = await makeStory(app, {
      title: 'Chapters',
      chapters: [{ title: 'U1' }, { title: 'U2' }],
      parts: [{ title: 'Full', chapters: [{ title: 'C1' }] }, { title: 'Empty' }],
    });
    await app.call('library.loadStories');
    await openStory(app, 'Chapters');
    await waitForText(app, '[data-testid="chapter-title"]', 'C1');

    await pickUpChapter(app, ids.U1);
    await moveOnto(app, 'ArrowDown', `[data-testid="part-drop-${ids.Empty}"]`, 3);
    await app.page.keyboard.press('Space');
    await app.page.waitForSelector(`[data-part-id="${ids.Empty}"] [data-chapter-id="${ids.U1}"]`);

    // From above onto a chapter of a part: it joins that part, after it.
    await pickUpChapter(app, ids.U2);
    await moveOnto(app, 'ArrowDown', `[data-chapter-id="${ids.C1}"]`, 1);
    await app.page.keyboard.press('Space');
    await app.page.waitForSelector(`[data-part-id="${ids.Full}"] [data-chapter-id="${ids.U2}"]`);
    assert.deepEqual(await treeRows(app), ['part:Full', 'chapter:C1', 'chapter:U2', 'part:Empty', 'chapter:U1']);
    const chapters = (await app.call('library.snapshot')).upsert.chapters;
    assert.deepEqual(
      ['U2', 'U1'].map((t) => chapters.find((c) => c.id === ids[t]).part_id),
      [ids.Full, ids.Empty],
    );
  });

  it('drops a scene let go with the mouse on another chapter\'s row as that chapter\'s first scene', async () => {
    const ids = await makeStory(app, {
      title: 'Pointer scenes',
      chapters: [
        { title: 'First', scenes: [{ title: 'a' }, { title: 'b' }] },
        { title: 'Second', scenes: [{ title: 'd' }, { title: 'e' }] },
      ],
    });
    await app.call('library.loadStories');
    await openStory(app, 'Pointer scenes');
    await waitForText(app, '[data-testid="scene-title"]', 'e');
    await pointerOnto(app, `[data-scene-id="${ids.a}"] [data-testid="scene-grip"]`, `[data-chapter-id="${ids.Second}"] [data-testid="chapter-row"]`);
    await release(app);
    assert.deepEqual(await waitForTexts(app, `[data-chapter-id="${ids.Second}"] [data-testid="scene-title"]`, ['a', 'd', 'e']), ['a', 'd', 'e']);

    // Onto another chapter's second scene: third there.
    await pointerOnto(app, `[data-scene-id="${ids.b}"] [data-testid="scene-grip"]`, `[data-scene-id="${ids.d}"]`);
    await release(app);
    assert.deepEqual(await waitForTexts(app, `[data-chapter-id="${ids.Second}"] [data-testid="scene-title"]`, ['a', 'd', 'b', 'e']), ['a', 'd', 'b', 'e']);
  });

  it('previews a chapter dragged with the mouse where it will land, part headings included, and over an empty part', async () => {
    const ids = await makeStory(app, {
      title: 'Pointer chapters',
      chapters: [{ title: 'U1' }],
      parts: [{ title: 'Full', chapters: [{ title: 'C1' }, { title: 'C2' }] }, { title: 'Empty' }],
    });
    await app.call('library.loadStories');
    await openStory(app, 'Pointer chapters');
    await waitForText(app, '[data-testid="chapter-title"]', 'C2');
    const heading = `[data-part-id="${ids.Full}"] [data-row="part:${ids.Full}"]`;
    const before = await drawnBox(app, heading);

    // C1 over U1 lands before it, unassigned: its part's heading moves down below U1.
    await pointerOnto(app, `[data-chapter-id="${ids.C1}"] [data-testid="chapter-grip"]`, `[data-chapter-id="${ids.U1}"]`);
    await app.page.waitForFunction((sel, top) => document.querySelector(sel).getBoundingClientRect().top > top, {}, heading, before.top);
    const u1 = await drawnBox(app, `[data-chapter-id="${ids.U1}"]`);
    assert.ok((await drawnBox(app, heading)).top >= u1.bottom, 'the heading stands below U1');

    // Over the empty part's area the chapter stays under the pointer, and the drop puts it there.
    const point = await pointTo(app, `[data-testid="part-drop-${ids.Empty}"]`);
    const dragged = await drawnBox(app, `[data-chapter-id="${ids.C1}"]`);
    assert.ok(dragged.top - 40 <= point.y && point.y <= dragged.bottom + 40, `the chapter (${dragged.top}–${dragged.bottom}) follows the pointer (${point.y})`);
    await release(app);
    await app.page.waitForSelector(`[data-part-id="${ids.Empty}"] [data-chapter-id="${ids.C1}"]`);
    assert.deepEqual(await treeRows(app), ['chapter:U1', 'part:Full', 'chapter:C2', 'part:Empty', 'chapter:C1']);
  });

  it('makes a far row draggable when the keyboard reaches it, keeping the focus on its grip', async () => {
    const scenes = Array.from({ length: 80 }, (_, i) => ({ title: `s${i + 1}` }));
    const ids = await makeStory(app, { title: 'Long list', chapters: [{ title: 'All', scenes }] });
    await app.call('library.loadStories');
    await openStory(app, 'Long list');
    const last = `[data-scene-id="${ids.s80}"]`;
    // Far below the panel's visible part, the row is drawn without its drag machinery.
    await app.page.waitForSelector(`${last}[data-plain]`);
    await app.page.$eval(`${last} [data-testid="scene-grip"]`, (el) => el.focus());
    await app.page.waitForSelector(`${last}:not([data-plain])`);
    assert.equal(await app.page.evaluate((sel) => document.activeElement === document.querySelector(`${sel} [data-testid="scene-grip"]`), last), true);
    await app.page.keyboard.press('Space');
    await app.page.waitForSelector(`${last}[data-dragging]`);
    await app.page.keyboard.press('Escape');
    await app.page.waitForSelector(`${last}[data-dragging]`, { hidden: true });
  });

  it('starts no drag when a grip is pressed and released in place, and does not open the scene', async () => {
    const ids = await makeStory(app, { title: 'Still', chapters: [{ title: 'One', scenes: [{ title: 'Quiet' }] }] });
    await app.call('library.loadStories');
    await openStory(app, 'Still');
    await app.page.hover(`[data-scene-id="${ids.Quiet}"]`);
    const grip = await app.page.$(`[data-scene-id="${ids.Quiet}"] [data-testid="scene-grip"]`);
    const box = await grip.boundingBox();
    await app.page.mouse.move(box.x + 4, box.y + 8);
    await app.page.mouse.down();
    await app.page.mouse.move(box.x + 7, box.y + 9);
    await app.page.mouse.up();
    await frames(app);
    assert.equal(await app.page.$('[data-testid="scene-row"][data-dragging]'), null);
    assert.equal((await app.call('library.snapshot')).set.activeSceneId, null);
  });

  it('asks before deleting, and deleting a part leaves its chapters unassigned', async () => {
    const ids = await makeStory(app, {
      title: 'Deleting',
      chapters: [{ title: 'Alone', scenes: [{ title: 'Open me' }] }],
      parts: [{ title: 'Doomed', chapters: [{ title: 'Kept', scenes: [{ title: 'Survivor' }] }] }],
    });
    await app.call('library.loadStories');
    await openStory(app, 'Deleting');
    const part = `[data-part-id="${ids.Doomed}"]`;

    await answerNextConfirm(app, false);
    await app.page.hover(`${part} [data-testid="part-title"]`);
    await clickTitled(app, 'Delete part', part);
    await app.page.waitForFunction(() => window.__velnor.call('test.recorded').then((r) => r.at(-1)?.kind === 'confirm'));
    assert.equal((await app.call('test.recorded')).at(-1).text, 'Delete part "Doomed"? Chapters will become unassigned.');
    await app.call('app.info');
    assert.ok(await app.page.$(part), 'Cancel keeps the part');

    await answerNextConfirm(app, true);
    await app.page.hover(`${part} [data-testid="part-title"]`);
    await clickTitled(app, 'Delete part', part);
    await app.page.waitForSelector(part, { hidden: true });
    assert.deepEqual(await treeRows(app), ['chapter:Alone', 'scene:Open me', 'chapter:Kept', 'scene:Survivor']);

    // Deleting the chapter that holds the open scene leaves no scene open.
    await app.page.click(`[data-scene-id="${ids['Open me']}"] [data-testid="scene-title"]`);
    await app.page.waitForSelector(`[data-scene-id="${ids['Open me']}"] .bg-indigo-50`);
    await answerNextConfirm(app, true);
    await app.page.hover(`[data-chapter-id="${ids.Alone}"] [data-testid="chapter-row"]`);
    await clickTitled(app, 'Delete chapter', `[data-chapter-id="${ids.Alone}"]`);
    await app.page.waitForSelector(`[data-chapter-id="${ids.Alone}"]`, { hidden: true });
    await waitForText(app, '[data-testid="editor-area"] p', 'No scene selected');
    assert.equal((await app.call('library.snapshot')).set.activeSceneId, null);

    // A scene: "Delete this scene?".
    await answerNextConfirm(app, true);
    await app.page.hover(`[data-scene-id="${ids.Survivor}"]`);
    await app.page.click(`[data-scene-id="${ids.Survivor}"] [data-testid="scene-menu-button"]`);
    await clickButton(app, 'Delete', '[role="menu"]');
    await app.page.waitForSelector(`[data-scene-id="${ids.Survivor}"]`, { hidden: true });
    assert.equal((await app.call('test.recorded')).at(-1).text, 'Delete this scene?');
  });

  it('returns to the library with no story open, and reopens on the Structure tab', async () => {
    await makeStory(app, { title: 'Round Trip' });
    await app.call('library.loadStories');
    await openStory(app, 'Round Trip');
    await app.page.click('[data-testid="tab-characters"]');
    await app.page.waitForSelector('[data-testid="panel-characters"]');

    // Ctrl+Shift+F toggles the search panel in the story view.
    await app.page.keyboard.down('Control');
    await app.page.keyboard.down('Shift');
    await app.page.keyboard.press('KeyF');
    await app.page.keyboard.up('Shift');
    await app.page.keyboard.up('Control');
    await app.page.waitForSelector('[data-testid="scene-search"]');
    await clickTitled(app, 'Close', '[data-testid="scene-search"]');

    await app.page.click('[data-testid="back-to-library"]');
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
    assert.equal((await app.call('library.snapshot')).set.activeStoryId, null);

    // ... but not in the library.
    await app.page.keyboard.down('Control');
    await app.page.keyboard.down('Shift');
    await app.page.keyboard.press('KeyF');
    await app.page.keyboard.up('Shift');
    await app.page.keyboard.up('Control');
    await frames(app);
    assert.equal(await app.page.$('[data-testid="scene-search"]'), null);

    await openStory(app, 'Round Trip');
    assert.equal(await app.page.$eval('[data-testid="tab-structure"]', (el) => el.getAttribute('aria-selected')), 'true');
  });
});
