// The corkboard, the cross-reference panel and the timeline in the real window.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { makeBibleStory, openTab, stored } from './bible-support.mjs';
import { launchVelnor } from './harness.mjs';
import { frames, textsOf, toLibrary, waitForTexts } from './library-support.mjs';

/** Titles of the cards under one chapter heading, in board order. */
function cardTitles(app, chapterId) {
  return textsOf(app, `[data-testid="board-chapter"][data-chapter-id="${chapterId}"] [data-testid="card-title"]`);
}

/** A card on the board (the navigator, kept hidden behind the board, marks its rows the same way). */
const card = (sceneId) => `[data-testid="board-card"][data-scene-id="${sceneId}"]`;

/** Picks a card up by its grip with the keyboard, moves with arrows until `target` is under it, drops. */
async function keyboardDrop(app, sceneId, key, target) {
  await app.page.$eval(`${card(sceneId)} [data-testid="card-grip"]`, (el) => el.focus());
  await app.page.keyboard.press('Space');
  await app.page.waitForSelector(`${card(sceneId)}[data-dragging]`);
  for (let i = 0; i < 30; i++) {
    if (await app.page.$(`${target}[data-drop-over]`)) break;
    await app.page.keyboard.press(key);
    await frames(app);
  }
  await app.page.waitForSelector(`${target}[data-drop-over]`, { timeout: 2000 });
  await app.page.keyboard.press('Space');
}

describe('the corkboard', () => {
  let app;
  let n = 0;
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
  });
  after(async () => app?.close());
  beforeEach(async () => toLibrary(app));

  it('shows chapters by part with their counts, and cards with their strips and lines', async () => {
    const ids = await makeBibleStory(app, {
      title: `Board ${++n}`,
      characters: [{ name: 'Mara' }],
      locations: [{ name: 'Harbour' }],
      parts: [
        {
          title: 'Part One',
          chapters: [
            {
              title: 'Arrival',
              scenes: [{ title: 'Storm', words: 1250, fields: { mood: 'Tense, sad', pov: 'Mara', location: 'Harbour', timeline_date: 'Day 1', notes: 'fix' } }],
            },
            { title: 'Empty', scenes: [] },
          ],
        },
        { title: 'Part Two', chapters: [{ title: 'Return', scenes: [{ title: 'blank', fields: { title: '', mood: 'hopeful' } }, { title: 'Calm' }] }] },
      ],
    });
    await openTab(app, 'corkboard');
    await app.page.waitForSelector('[data-testid="board-card"]');
    assert.deepEqual(await textsOf(app, '[data-testid="board-part-title"]'), ['Part One', 'Part Two']);
    // No unassigned chapters and parts present: no heading-less group.
    assert.equal((await app.page.$$('[data-testid="board-group"]')).length, 2);
    assert.deepEqual(await textsOf(app, '[data-testid="board-chapter-count"]'), ['1 scene', '0 scenes', '2 scenes']);
    assert.equal(
      await app.page.$eval(`[data-testid="cork-chapter-drop-${ids.Empty}"]`, (e) => e.textContent),
      'No scenes — drag here to add',
    );
    const strips = await app.page.$$eval('[data-testid="mood-strip"]', (els) => els.map((e) => e.dataset.mood));
    assert.deepEqual(strips, ['red', 'indigo', 'none']);
    const storm = await app.page.$eval(card(ids.Storm), (e) => e.innerText);
    for (const line of ['👤 Mara', '📍 Harbour', '🎭 Tense, sad', '🕐 Day 1', '1.3k words', '📝']) assert.ok(storm.includes(line), line);
    assert.deepEqual(await cardTitles(app, ids.Return), ['Untitled', 'Calm']);

    // A click opens the scene and rings its card; the board stays.
    await app.page.click(card(ids.Calm));
    await app.page.waitForSelector(`${card(ids.Calm)}[data-open]`);
    await app.page.waitForSelector('[data-testid="panel-corkboard"]');
  });

  it('hides the navigator behind the board and shows it again as it was left', async () => {
    const ids = await makeBibleStory(app, { title: `Kept ${++n}`, chapters: [{ title: 'One', scenes: [{ title: 'a' }] }] });
    const collapse = `[data-testid="chapter-block"][data-chapter-id="${ids.One}"] [data-testid="chapter-collapse"]`;
    await app.page.click(collapse);
    await app.page.waitForSelector(`${collapse}[aria-expanded="false"]`);
    await openTab(app, 'corkboard');
    await app.page.waitForSelector(card(ids.a));
    // Kept but out of sight: the board starts where the rail ends, and the navigator's buttons
    // take no focus.
    const hidden = await app.page.$eval('[data-testid="structure-navigator"]', (nav) => {
      const rail = document.querySelector('[data-testid="left-rail"]').getBoundingClientRect();
      const panel = document.querySelector('[data-testid="panel-corkboard"]').getBoundingClientRect();
      const button = nav.querySelector('button');
      button.focus();
      return { gap: panel.left - rail.right, focused: document.activeElement === button };
    });
    assert.deepEqual(hidden, { gap: 0, focused: false });
    await app.page.click('[data-testid="tab-structure"]');
    await app.page.waitForSelector('[data-testid="structure-navigator"]', { visible: true });
    assert.equal(await app.page.$eval(collapse, (el) => el.getAttribute('aria-expanded')), 'false');
  });

  it('moves cards with the keyboard: within a chapter and onto another chapter\'s empty area', async () => {
    const ids = await makeBibleStory(app, {
      title: `Shuffle ${++n}`,
      chapters: [
        { title: 'One', scenes: [{ title: 'a' }, { title: 'b' }, { title: 'c' }] },
        { title: 'Two', scenes: [] },
      ],
    });
    await openTab(app, 'corkboard');
    await app.page.waitForSelector('[data-testid="board-card"]');
    await keyboardDrop(app, ids.a, 'ArrowRight', card(ids.c));
    assert.deepEqual(await waitForTexts(app, `[data-chapter-id="${ids.One}"] [data-testid="card-title"]`, ['b', 'c', 'a']), ['b', 'c', 'a']);

    await keyboardDrop(app, ids.b, 'ArrowDown', `[data-testid="cork-chapter-drop-${ids.Two}"]`);
    assert.deepEqual(await waitForTexts(app, `[data-chapter-id="${ids.Two}"] [data-testid="card-title"]`, ['b']), ['b']);
    assert.deepEqual(stored(app, 'SELECT chapter_id, position FROM scenes WHERE id = :id', { id: ids.b }), [{ chapter_id: ids.Two, position: 0 }]);
    assert.deepEqual(await textsOf(app, `[data-chapter-id="${ids.One}"] [data-testid="card-title"]`), ['c', 'a']);
  });

  it('drags a card with the pointer onto a card of another chapter, following the pointer and landing after it', async () => {
    const ids = await makeBibleStory(app, {
      title: `Pointer ${++n}`,
      chapters: [
        { title: 'One', scenes: [{ title: 'a' }, { title: 'b' }] },
        { title: 'Two', scenes: [{ title: 'c' }, { title: 'd' }] },
      ],
    });
    await openTab(app, 'corkboard');
    const from = await (await app.page.waitForSelector(card(ids.a))).boundingBox();
    const to = await (await app.page.$(card(ids.c))).boundingBox();
    await app.page.mouse.move(from.x + 40, from.y + 40);
    await app.page.mouse.down();
    await app.page.mouse.move(from.x + 50, from.y + 50, { steps: 3 });
    const point = { x: to.x + to.width / 2, y: to.y + to.height / 2 };
    await app.page.mouse.move(point.x, point.y, { steps: 8 });
    await app.page.waitForSelector(`${card(ids.c)}[data-drop-over]`);
    // The card floats under the pointer, and the row opens room right after c, where it will land.
    const floating = await (await app.page.waitForSelector('[data-testid="dragged-card"]')).boundingBox();
    assert.ok(floating.x <= point.x && point.x <= floating.x + floating.width && floating.y <= point.y && point.y <= floating.y + floating.height, 'the card is under the pointer');
    assert.equal(await app.page.$eval(card(ids.c), (el) => el.nextElementSibling?.dataset.testid), 'card-room');
    await app.page.mouse.up();
    await app.page.waitForSelector('[data-testid="card-room"]', { hidden: true });
    assert.deepEqual(await waitForTexts(app, `[data-chapter-id="${ids.Two}"] [data-testid="card-title"]`, ['c', 'a', 'd']), ['c', 'a', 'd']);
  });
});

describe('a long board and timeline', () => {
  let app;
  let ids;
  // 16 chapters of 6 marked scenes: far more than a window's height on either screen.
  const chapters = Array.from({ length: 16 }, (_, c) => ({
    title: `Ch ${c + 1}`,
    scenes: Array.from({ length: 6 }, (_, i) => ({ title: `c${c + 1}s${i + 1}`, fields: { timeline_date: `Day ${String(c * 6 + i).padStart(3, '0')}` } })),
  }));
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
    ids = await makeBibleStory(app, { title: 'Long', chapters });
  });
  after(async () => app?.close());

  /** Scrolls `box` to its end until `selector` is there (the blocks far down are made on the way). */
  async function scrollToEnd(box, selector) {
    await app.page.waitForFunction(
      (b, s) => {
        const el = document.querySelector(b);
        el.scrollTop = el.scrollHeight;
        return document.querySelector(s) !== null;
      },
      { polling: 'raf' },
      box,
      selector,
    );
  }

  it('shows a far chapter by its heading, makes its cards when scrolled near, and drags them there', async () => {
    await openTab(app, 'corkboard');
    const last = `[data-testid="board-chapter"][data-chapter-id="${ids['Ch 16']}"]`;
    await app.page.waitForSelector(`${last} [data-testid="board-chapter-pending"][data-count="6"]`);
    assert.deepEqual(await textsOf(app, `${last} [data-testid="board-chapter-count"]`), ['6 scenes']);
    assert.equal((await app.page.$$('[data-testid="board-chapter"]')).length, 16);

    await scrollToEnd('[data-testid="board"]', `${last} [data-testid="board-card"]`);
    assert.deepEqual(await cardTitles(app, ids['Ch 16']), ['c16s1', 'c16s2', 'c16s3', 'c16s4', 'c16s5', 'c16s6']);
    // The first chapter, far above now, stands empty again at its height.
    await app.page.waitForSelector(`[data-chapter-id="${ids['Ch 1']}"] [data-testid="board-chapter-pending"]`);
    await keyboardDrop(app, ids.c16s1, 'ArrowRight', card(ids.c16s3));
    const moved = ['c16s2', 'c16s3', 'c16s1', 'c16s4', 'c16s5', 'c16s6'];
    assert.deepEqual(await waitForTexts(app, `${last} [data-testid="card-title"]`, moved), moved);
  });

  it('makes the far end of the timeline when scrolled near', async () => {
    await openTab(app, 'timeline');
    await app.page.waitForSelector('[data-testid="timeline-pending"]');
    const held = await app.page.evaluate(
      () =>
        document.querySelectorAll('[data-testid="timeline-card"]').length +
        [...document.querySelectorAll('[data-testid="timeline-pending"]')].reduce((n, el) => n + Number(el.dataset.count), 0),
    );
    assert.equal(held, 96);
    await scrollToEnd('[data-testid="timeline-body"]', `[data-testid="timeline-card"][data-scene-id="${ids.c16s6}"]`);
    const markers = await textsOf(app, '[data-testid="timeline-marker"]');
    assert.equal(markers.at(-1), 'Day 095');
    // Entries keep their sides along the line across blocks: the 96th is on the right.
    const side = await app.page.$eval(`[data-testid="timeline-card"][data-scene-id="${ids.c16s6}"]`, (el) =>
      el.parentElement.className.includes('justify-end') ? 'left' : 'right',
    );
    assert.equal(side, 'right');
  });
});

describe('the cross-reference and the timeline', () => {
  let app;
  let ids;
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
    ids = await makeBibleStory(app, {
      title: 'Days',
      characters: [{ name: 'Mara' }, { name: 'Nobody' }],
      locations: [{ name: 'Harbour' }],
      chapters: [
        { title: 'Chapter 2', scenes: [{ title: 'Second', words: 250, fields: { timeline_date: 'Day 2', pov: 'Mara' } }] },
        {
          title: 'Chapter 10',
          scenes: [
            { title: 'Tenth', words: 1000, fields: { timeline_date: 'Day 10', pov: 'Mara', location: 'Harbour', mood: 'grim' } },
            { title: 'Third', fields: { timeline_date: 'Day 3' } },
            { title: 'Unmarked' },
          ],
        },
      ],
    });
  });
  after(async () => app?.close());

  it('lays markers out with their numbers as numbers, Day 2 then Day 3 then Day 10, and filters them', async () => {
    await openTab(app, 'timeline');
    assert.deepEqual(await waitForTexts(app, '[data-testid="timeline-marker"]', ['Day 2', 'Day 3', 'Day 10']), ['Day 2', 'Day 3', 'Day 10']);
    assert.equal(await app.page.$eval('[data-testid="timeline-count"]', (e) => e.textContent), '3 of 3 scenes');
    await app.page.select('[data-testid="timeline-character"]', ids.Nobody);
    assert.deepEqual(await waitForTexts(app, '[data-testid="timeline-empty"]', ['No scenes match the current filters.']), [
      'No scenes match the current filters.',
    ]);
    assert.equal(await app.page.$eval('[data-testid="timeline-count"]', (e) => e.textContent), '0 of 3 scenes');
    await app.page.select('[data-testid="timeline-character"]', '');
    await app.page.click(`[data-testid="timeline-card"][data-scene-id="${ids.Third}"]`);
    await app.page.waitForSelector(`[data-testid="timeline-card"][data-scene-id="${ids.Third}"][data-open]`);

    // A cleared marker takes the scene off the line.
    await app.call('library.updateScene', { id: ids.Third, fields: { timeline_date: '' } });
    assert.deepEqual(await waitForTexts(app, '[data-testid="timeline-marker"]', ['Day 2', 'Day 10']), ['Day 2', 'Day 10']);
  });

  it('lists a character\'s scenes by chapter title in the timeline\'s order with the summary, and clears the choice on a mode switch', async () => {
    await openTab(app, 'crossref');
    assert.deepEqual(await textsOf(app, '[data-testid="crossref-body"]'), ['Select a character to see all scenes.']);
    await app.page.select('[data-testid="crossref-choice"]', ids.Mara);
    assert.deepEqual(await waitForTexts(app, '[data-testid="crossref-summary"]', ['2 scenes · 1,250 words']), ['2 scenes · 1,250 words']);
    const rows = await app.page.$$eval('[data-testid="crossref-row"]', (els) => els.map((e) => e.dataset.sceneId));
    assert.deepEqual(rows, [ids.Second, ids.Tenth]);
    await app.page.click(`[data-testid="crossref-row"][data-scene-id="${ids.Second}"]`);
    await app.page.waitForFunction(
      async (id) => (await window.__velnor.call('library.snapshot')).set.activeSceneId === id,
      { polling: 100 },
      ids.Second,
    );
    await app.page.select('[data-testid="crossref-choice"]', ids.Nobody);
    assert.deepEqual(await waitForTexts(app, '[data-testid="crossref-body"]', ['No scenes found for this character.']), [
      'No scenes found for this character.',
    ]);
    const buttons = await app.page.$$('[data-testid="panel-crossref"] header button');
    await buttons[1].click();
    assert.deepEqual(await waitForTexts(app, '[data-testid="crossref-body"]', ['Select a location to see all scenes.']), [
      'Select a location to see all scenes.',
    ]);
  });
});
