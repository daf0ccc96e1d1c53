// Find in a 50,000-word scene, in the real window: the query "harbour" typed letter by letter into
// the find panel, several times over. For each letter, the time from the key to the next frame
// and whether that frame already shows the new count and the tinted occurrence. Target: within
// one frame (16 ms) at the 95th percentile.
import { launchVelnor } from '../e2e/harness.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { longScene, makeStory, openScene, openStory } from '../e2e/editor-support.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 12);
const QUERY = 'harbour';

async function installProbe(app) {
  await app.page.evaluate(() => {
    const counter = () => document.querySelector('[data-testid="find-counter"]')?.textContent ?? '';
    // The tinted text, when the tint layer has drawn its box.
    const tinted = () => {
      const layer = document.querySelector('[data-testid="find-tint"]');
      return layer?.querySelector('.velnor-find-current') ? (layer.dataset.text ?? '') : '';
    };
    window.__find = { samples: [], waiting: null };
    document.addEventListener(
      'keydown',
      (event) => {
        if (!event.target.matches?.('[data-testid="find-query"]')) return;
        const t0 = performance.now();
        window.__find.waiting = new Promise((resolve) => {
          requestAnimationFrame(() => {
            const sample = { key: event.key, toFrame: performance.now() - t0, counter: counter(), tinted: tinted() };
            setTimeout(() => {
              window.__find.samples.push(sample);
              resolve();
            }, 0);
          });
        });
      },
      true,
    );
  });
}

const app = await launchVelnor();
try {
  const content = longScene(50000, 40).replace(/pier/g, 'harbour');
  const { sceneIds } = await makeStory(app, { title: 'Long Book', scenes: [{ title: 'Fifty thousand', content }] });
  await openStory(app, 'Long Book');
  await openScene(app, sceneIds[0]);
  await installProbe(app);
  // The count each prefix must show, from the text on screen (the query never spans blocks).
  const expected = await app.page.evaluate((query) => {
    const text = document.querySelector('[data-testid="scene-editor"] .ProseMirror').textContent.toLowerCase();
    return [...query].map((_, i) => {
      const q = query.slice(0, i + 1);
      let n = 0;
      for (let at = text.indexOf(q); at !== -1; at = text.indexOf(q, at + q.length)) n++;
      return n;
    });
  }, QUERY);

  const samples = [];
  for (let round = 0; round < ROUNDS; round++) {
    await app.page.keyboard.down('Control');
    await app.page.keyboard.press('KeyF');
    await app.page.keyboard.up('Control');
    await app.page.waitForSelector('[data-testid="find-query"]');
    await app.page.waitForFunction(() => document.activeElement?.matches('[data-testid="find-query"]'));
    for (let i = 0; i < QUERY.length; i++) {
      await app.page.keyboard.type(QUERY[i]);
      await app.page.evaluate(() => window.__find.waiting);
      const sample = await app.page.evaluate(() => window.__find.samples.at(-1));
      sample.current = sample.counter === `1/${expected[i]}` && sample.tinted.toLowerCase() === QUERY.slice(0, i + 1);
      samples.push(sample);
    }
    await app.page.keyboard.press('Escape');
    await app.page.waitForFunction(() => !document.querySelector('[data-testid="find-panel"]'));
  }
  const toFrame = samples.map((s) => s.toFrame);
  const shown = samples.filter((s) => s.current).length;
  console.log(
    `find typing: 50,000-word scene, "${QUERY}" x${ROUNDS}: key to next frame median ${ms(percentile(toFrame, 50))}, ` +
      `p95 ${ms(percentile(toFrame, 95))}, max ${ms(Math.max(...toFrame))} (target p95 <= 16 ms); ` +
      `count and tint shown in that frame for ${shown}/${samples.length} letters (${expected.join(', ')} occurrences)`,
  );
  const perLetter = [...QUERY].map((letter, i) => {
    const times = samples.filter((_, n) => n % QUERY.length === i).map((s) => s.toFrame);
    return `${QUERY.slice(0, i + 1)} ${ms(percentile(times, 50))}`;
  });
  console.log(`find typing: median per prefix: ${perLetter.join(', ')}`);
} finally {
  await app.close();
}
