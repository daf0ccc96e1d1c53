// Typing at the end of a 150,000-word scene in each theme, in the real window: key to next frame.
// The themes take turns in paired rounds (the order turns with each round), so that a slower
// moment of the machine weighs on every theme alike. Target: sepia's and dark's 95th percentile
// within 1.1 times light's in the same run.
import { launchVelnor } from '../e2e/harness.mjs';
import { focusEnd, longScene, makeStory, openScene, openStory } from '../e2e/editor-support.mjs';
import { setTheme } from '../e2e/screens/themes.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { installProbe, typeMeasured } from './lib/typing.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 6);
const KEYSTROKES = Number(process.env.KEYSTROKES ?? 60);
const THEMES = ['light', 'dark', 'sepia'];

const app = await launchVelnor();
try {
  const { sceneIds } = await makeStory(app, {
    title: 'Long Scene',
    scenes: [{ title: 'One hundred fifty thousand', content: longScene(150000, 40) }, { title: 'Empty' }],
  });
  await openStory(app, 'Long Scene');
  await openScene(app, sceneIds[0]);
  await installProbe(app);

  const samples = Object.fromEntries(THEMES.map((t) => [t, []]));
  for (let round = 0; round < ROUNDS; round++) {
    for (let i = 0; i < THEMES.length; i++) {
      const theme = THEMES[(round + i) % THEMES.length];
      await setTheme(app, theme);
      await focusEnd(app);
      samples[theme].push(...(await typeMeasured(app, KEYSTROKES)));
    }
  }

  const p95 = (theme) => percentile(samples[theme].map((s) => s.toFrame), 95);
  for (const theme of THEMES) {
    const toFrame = samples[theme].map((s) => s.toFrame);
    const shown = samples[theme].filter((s) => s.charShown && s.countCurrent).length;
    const ratio = p95(theme) / p95('light');
    console.log(
      `theme typing: 150,000-word scene, ${theme}: key to next frame median ${ms(percentile(toFrame, 50))}, p95 ${ms(p95(theme))} ` +
        `(${ratio.toFixed(2)} × light's, target <= 1.10); shown in that frame for ${shown}/${toFrame.length} keys`,
    );
  }
} finally {
  await app.close();
}
