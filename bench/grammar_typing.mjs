// Grammar and style checking in the real window, on a 150,000-word scene:
// - typing at its end with checking on and off, key to next frame, in paired rounds (the order
//   turns with each round): target, checking on's 95th percentile within 1.1 times off's;
// - the findings of an edited paragraph, from the end of the pause after the last key to the
//   underline drawn: target 300 ms;
// - the memory of all the window's processes with checking on (its worker and checker loaded)
//   beside checking off in a fresh window: target at most 60 MB more.
import { launchVelnor } from '../e2e/harness.mjs';
import { focusEnd, longScene, makeStory, openScene, openStory, setPreferences } from '../e2e/editor-support.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { installProbe, typeMeasured } from './lib/typing.mjs';
import { memoryOf } from './lib/memory.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 6);
const KEYSTROKES = Number(process.env.KEYSTROKES ?? 60);
const FINDINGS = Number(process.env.FINDINGS ?? 7);
const PAUSE_MS = 600; // the editor's pause before checking (GRAMMAR_PAUSE_MS)

async function longSceneWindow(grammar) {
  const app = await launchVelnor();
  await setPreferences(app, { grammar_checking: grammar });
  const { sceneIds } = await makeStory(app, {
    title: 'Long Scene',
    scenes: [{ title: 'One hundred fifty thousand', content: longScene(150000, 40) }],
  });
  await openStory(app, 'Long Scene');
  await openScene(app, sceneIds[0]);
  return app;
}

const waitForUnderline = (app, text) =>
  app.page.waitForFunction(
    (t) => [...document.querySelectorAll('.ProseMirror .velnor-grammar')].some((el) => el.textContent === t),
    { timeout: 30_000, polling: 'raf' },
    text,
  );

const settle = () => new Promise((r) => setTimeout(r, 3000));

// Typing, on and off in turns, and the time to a new finding.
{
  const app = await longSceneWindow(true);
  try {
    await installProbe(app);
    // The checker compiles once, at the first check; typing is measured after it has.
    await focusEnd(app);
    await app.page.keyboard.press('Enter');
    await app.page.keyboard.type('Their is a start.');
    await waitForUnderline(app, 'Their');

    const samples = { on: [], off: [] };
    for (let round = 0; round < ROUNDS; round++) {
      for (const mode of round % 2 ? ['off', 'on'] : ['on', 'off']) {
        await setPreferences(app, { grammar_checking: mode === 'on' });
        await focusEnd(app);
        samples[mode].push(...(await typeMeasured(app, KEYSTROKES)));
      }
    }
    const p95 = (mode) => percentile(samples[mode].map((s) => s.toFrame), 95);
    for (const mode of ['on', 'off']) {
      const toFrame = samples[mode].map((s) => s.toFrame);
      console.log(
        `grammar typing: 150,000-word scene, checking ${mode}: key to next frame median ${ms(percentile(toFrame, 50))}, p95 ${ms(p95(mode))}` +
          (mode === 'on' ? ` (${(p95('on') / p95('off')).toFixed(2)} × off's, target <= 1.10)` : ''),
      );
    }

    await setPreferences(app, { grammar_checking: true });
    const delays = [];
    const underlines = () => app.page.evaluate(() => document.querySelectorAll('.ProseMirror .velnor-grammar').length);
    for (let i = 0; i < FINDINGS; i++) {
      await focusEnd(app);
      await app.page.keyboard.press('Enter');
      const before = await underlines();
      await app.page.keyboard.type(`Their is problem number ${i}.`);
      const typedAt = await app.page.evaluate(() => performance.now());
      await app.page.waitForFunction((n) => document.querySelectorAll('.ProseMirror .velnor-grammar').length > n, { timeout: 30_000, polling: 'raf' }, before);
      const drawnAt = await app.page.evaluate(() => performance.now());
      delays.push(drawnAt - typedAt - PAUSE_MS);
    }
    console.log(
      `grammar findings: an edited paragraph's finding drawn after the pause: median ${ms(percentile(delays, 50))}, max ${ms(Math.max(...delays))} over ${FINDINGS} (target <= 300 ms)`,
    );
  } finally {
    await app.close();
  }
}

// Memory, each in a fresh window with the long scene open.
{
  const figures = {};
  for (const grammar of [false, true]) {
    const app = await longSceneWindow(grammar);
    try {
      if (grammar) {
        await focusEnd(app);
        await app.page.keyboard.press('Enter');
        await app.page.keyboard.type('Their is a start.');
        await waitForUnderline(app, 'Their');
      }
      await settle();
      figures[grammar ? 'on' : 'off'] = memoryOf(app.child.pid).mb;
    } finally {
      await app.close();
    }
  }
  console.log(
    `grammar memory: window with the 150,000-word scene open: checking off ${figures.off.toFixed(0)} MB, on ${figures.on.toFixed(0)} MB ` +
      `(+${(figures.on - figures.off).toFixed(0)} MB, target <= 60 MB)`,
  );
}
