// The corkboard and the timeline of a large story in the real window: 1,000 scenes in 100
// chapters, 200 characters and 100 locations. Measures the time from the click on the tab to the
// first frame painted with every card in view (target 200 ms each), and the frame intervals while
// a card is dragged across the board (target 16 ms at the 95th percentile). Both screens make the
// cards far off screen only when scrolled near, so the opening counts as painted once every card
// within the scrolling box is, and the rest stand counted in their empty blocks; the time to see
// the last card after a jump to the end is printed as well.
//
// PROFILE=1 adds a CPU profile of one opening of each and of the drag (JavaScript self time,
// which a busy machine stretches less than the wall time). BOARD_DATA_DIR=dir keeps the story
// in that folder and uses it again on the next run.
import { launchVelnor } from '../e2e/harness.mjs';
import { frames as painted, openStory } from '../e2e/library-support.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { printProfile, profiled } from './lib/profile.mjs';

const OPENS = Number(process.env.OPENS ?? 5);
const PROFILE = Boolean(process.env.PROFILE);
const MOODS = ['Tense', 'romantic', 'comedic', 'sad', 'action', 'mysterious', 'hopeful', ''];

const app = await launchVelnor({ dataDir: process.env.BOARD_DATA_DIR || undefined });
try {
  await app.page.waitForSelector('[data-testid="library-sidebar"]');
  if (process.env.BOARD_DATA_DIR) await app.page.waitForSelector('[data-testid="story-title"]', { timeout: 5000 }).catch(() => null);
  const kept = await app.page.$$eval('[data-testid="story-title"]', (ts) => ts.some((t) => t.textContent.trim() === 'Big Board'));
  // Built inside the page: one bridge call after another, without a round trip to Node each.
  if (!kept) {
    await app.page.evaluate(async (moods) => {
      const call = window.__velnor.call;
      const story = await call('library.createStory', { title: 'Big Board', genre: null, synopsis: null });
      const characters = [];
      const locations = [];
      for (let i = 0; i < 200; i++)
        characters.push((await call('bible.createCharacter', { storyId: story.id, fields: { name: `Character ${i}` } })).id);
      for (let i = 0; i < 100; i++)
        locations.push((await call('bible.createLocation', { storyId: story.id, fields: { name: `Location ${i}` } })).id);
      const parts = [];
      for (let p = 0; p < 4; p++) parts.push((await call('library.createPart', { storyId: story.id, title: `Part ${p + 1}` })).id);
      let n = 0;
      for (let c = 0; c < 100; c++) {
        const chapter = await call('library.createChapter', { storyId: story.id, partId: parts[c % 4], title: `Chapter ${c + 1}` });
        for (let s = 0; s < 10; s++, n++) {
          const scene = await call('library.createScene', { chapterId: chapter.id, storyId: story.id, title: `Scene ${n + 1}` });
          await call('library.updateScene', {
            id: scene.id,
            fields: {
              mood: moods[n % moods.length] || null,
              timeline_date: `Day ${(n * 7) % 365}`,
              pov_character_id: characters[n % 200],
              location_id: locations[n % 100],
              word_count: 500 + ((n * 37) % 3000),
            },
          });
        }
      }
    }, MOODS);
  }
  await openStory(app, 'Big Board');

  // Clicks a tab and resolves with the time until the first frame painted with the visible part
  // complete: every card that falls in the scrolling box there, and every one of `count` present,
  // as a card or counted in an empty block standing in for cards farther away (made on scroll).
  const timeOpen = (tab, { card, pending, box }, count) =>
    app.page.evaluate(
      (t, c, p, b, n) =>
        new Promise((resolve) => {
          const t0 = performance.now();
          document.querySelector(`[data-testid="tab-${t}"]`).click();
          const complete = () => {
            const view = document.querySelector(b)?.getBoundingClientRect();
            if (!view) return false;
            let held = document.querySelectorAll(c).length;
            for (const el of document.querySelectorAll(p)) {
              const r = el.getBoundingClientRect();
              if (r.bottom > view.top && r.top < view.bottom) return false;
              held += Number(el.dataset.count);
            }
            return held >= n;
          };
          const check = () => {
            if (complete()) setTimeout(() => resolve(performance.now() - t0), 0);
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      tab,
      card,
      pending,
      box,
      count,
    );

  // Scrolls the box to its end and resolves with the time until the last card there was painted.
  const timeToEnd = ({ card, box }) =>
    app.page.evaluate(
      (c, b) =>
        new Promise((resolve) => {
          const t0 = performance.now();
          const el = document.querySelector(b);
          el.scrollTop = el.scrollHeight;
          const check = () => {
            const cards = document.querySelectorAll(c);
            const last = cards[cards.length - 1]?.getBoundingClientRect();
            const view = el.getBoundingClientRect();
            // At the end, with the last card in view (heights of blocks not yet seen are guesses).
            if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1 && last && last.top < view.bottom && last.bottom > view.top)
              setTimeout(() => resolve(performance.now() - t0), 0);
            else {
              el.scrollTop = el.scrollHeight;
              requestAnimationFrame(check);
            }
          };
          requestAnimationFrame(check);
        }),
      card,
      box,
    );

  // Back on the navigator, shown and painted, so that its cost stays out of the next opening
  // (it is kept, hidden, behind the board and the timeline).
  const showNavigator = async () => {
    await app.page.click('[data-testid="tab-structure"]');
    await app.page.waitForSelector('[data-testid="structure-navigator"]', { visible: true });
    await painted(app);
  };

  const screens = {
    corkboard: { card: '[data-testid="board-card"]', pending: '[data-testid="board-chapter-pending"]', box: '[data-testid="board"]' },
    timeline: { card: '[data-testid="timeline-card"]', pending: '[data-testid="timeline-pending"]', box: '[data-testid="timeline-body"]' },
  };

  for (const [tab, screen] of Object.entries(screens)) {
    const times = [];
    for (let i = 0; i < OPENS; i++) {
      await showNavigator();
      times.push(await timeOpen(tab, screen, 1000));
    }
    console.log(`${tab}: open to painted, median ${ms(percentile(times, 50))}, worst ${ms(Math.max(...times))} (target 200 ms)`);
    if (PROFILE) {
      await showNavigator();
      const p = await profiled(app, () => timeOpen(tab, screen, 1000));
      printProfile(`${tab} open (${ms(p.result)})`, p);
    }
    console.log(`${tab}: scrolled to the end, last card painted after ${ms(await timeToEnd(screen))}`);
  }

  // Drag the first card down and across the board, recording every frame interval meanwhile.
  await app.page.click('[data-testid="tab-corkboard"]');
  const card = await app.page.waitForSelector('[data-testid="board-card"]');
  const box = await card.boundingBox();
  await app.page.evaluate(() => {
    window.__frames = [];
    let last = performance.now();
    const tick = (now) => {
      window.__frames.push(now - last);
      last = now;
      if (window.__frames.running) requestAnimationFrame(tick);
    };
    window.__frames.running = true;
    requestAnimationFrame(tick);
  });
  const drag = async () => {
    await app.page.mouse.move(box.x + 60, box.y + 40);
    await app.page.mouse.down();
    await app.page.mouse.move(box.x + 70, box.y + 50, { steps: 2 });
    for (let i = 0; i < 120; i++) await app.page.mouse.move(box.x + 60 + (i % 40) * 20, box.y + 40 + i * 6);
    await app.page.keyboard.press('Escape');
    await app.page.mouse.up();
  };
  if (PROFILE) printProfile('drag', await profiled(app, drag));
  else await drag();
  const frames = await app.page.evaluate(() => {
    window.__frames.running = false;
    return window.__frames.slice(2);
  });
  // The same count of frames with nothing moving: what the machine's own load leaves.
  const idle = await app.page.evaluate(
    (n) =>
      new Promise((resolve) => {
        const out = [];
        let last = performance.now();
        const tick = (now) => {
          out.push(now - last);
          last = now;
          if (out.length < n) requestAnimationFrame(tick);
          else resolve(out.slice(2));
        };
        requestAnimationFrame(tick);
      }),
    frames.length + 2,
  );
  console.log(`idle board: p95 ${ms(percentile(idle, 95))}, median ${ms(percentile(idle, 50))} (the machine's own load)`);
  console.log(
    `corkboard drag: ${frames.length} frames, p95 ${ms(percentile(frames, 95))}, median ${ms(percentile(frames, 50))} (target 16 ms p95)`,
  );
} finally {
  await app.close();
}
