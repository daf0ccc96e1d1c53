// Typing in a 50,000-word scene, in the real window: for each keystroke, the main-thread work it
// causes, the time to the next frame, and whether that frame already shows the character and
// the status bar's new word count. Also the time to open that scene. Targets: the character and
// the count on screen within one frame (16 ms) at the 95th percentile; opening in 150 ms or less.
import { launchVelnor } from '../e2e/harness.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { installProbe, report, timeOpen, typeMeasured } from './lib/typing.mjs';
import { focusEnd, longScene, makeStory, openScene, openStory } from '../e2e/editor-support.mjs';

const KEYSTROKES = Number(process.env.KEYSTROKES ?? 300);
const OPENS = Number(process.env.OPENS ?? 7);

const app = await launchVelnor();
try {
  const { sceneIds } = await makeStory(app, {
    title: 'Long Book',
    scenes: [{ title: 'Fifty thousand', content: longScene(50000, 40) }, { title: 'Empty' }],
  });
  await openStory(app, 'Long Book');
  await openScene(app, sceneIds[1]);

  // Opening the long scene: from the selection to the first frame that shows its last line.
  const opens = [];
  for (let i = 0; i < OPENS; i++) {
    await openScene(app, sceneIds[1]);
    const elapsed = await timeOpen(app, sceneIds[0], 1000);
    opens.push(elapsed);
  }
  console.log(
    `editor open: 50,000-word scene: median ${ms(percentile(opens, 50))}, max ${ms(Math.max(...opens))} over ${OPENS} opens (target <= 150 ms)`,
  );

  await installProbe(app);
  await openScene(app, sceneIds[0]);
  await focusEnd(app);
  report('50,000-word scene', await typeMeasured(app, KEYSTROKES));

  await openScene(app, sceneIds[1]);
  await focusEnd(app);
  report('empty scene (floor)', await typeMeasured(app, Math.min(KEYSTROKES, 100)));
} finally {
  await app.close();
}
