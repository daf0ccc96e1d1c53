// Splitting and merging a 150,000-word scene in the real window, and typing right after: the
// time from the key to the editor showing the result (the save first, the core's work, the text
// loaded again), and the keystroke figures of typing after each beside those before (target:
// the same p95 as before the split).
import { launchVelnor } from '../e2e/harness.mjs';
import { ms } from './lib/figures.mjs';
import { installProbe, report, typeMeasured } from './lib/typing.mjs';
import { databaseFile, focusEnd, longScene, makeStory, openScene, openStory, query, waitForRows } from '../e2e/editor-support.mjs';

const KEYSTROKES = Number(process.env.KEYSTROKES ?? 200);

const app = await launchVelnor();
try {
  const { sceneIds, chapterId } = await makeStory(app, {
    title: 'Long Book',
    scenes: [{ title: 'Whole', content: longScene(150000, 40) }, { title: 'After', content: '<p>The end.</p>' }],
  });
  await openStory(app, 'Long Book');
  await installProbe(app);
  await openScene(app, sceneIds[0]);
  await focusEnd(app);
  report('150,000-word scene, before', await typeMeasured(app, KEYSTROKES));

  const live = () => query(databaseFile(app), 'SELECT COUNT(*) AS n FROM scenes WHERE chapter_id = :c AND deleted_at IS NULL;', { c: chapterId })[0].n;
  // Presses the keys and resolves with the time until the editor's text has changed length.
  const timedKeys = async (keys) => {
    const before = await app.page.evaluate(() => document.querySelector('[data-testid="scene-editor"] .ProseMirror').childElementCount);
    const t0 = Date.now();
    for (const k of keys.slice(0, -1)) await app.page.keyboard.down(k);
    await app.page.keyboard.press(keys[keys.length - 1]);
    for (const k of keys.slice(0, -1).reverse()) await app.page.keyboard.up(k);
    await app.page.waitForFunction(
      (n) => document.querySelector('[data-testid="scene-editor"] .ProseMirror').childElementCount !== n,
      { timeout: 60_000, polling: 'raf' },
      before,
    );
    return Date.now() - t0;
  };

  // The caret in the middle of the scene, at the start of a paragraph.
  await app.page.evaluate(() => {
    const { editor } = document.querySelector('[data-testid="scene-editor"] .ProseMirror');
    const middle = editor.state.doc.child(Math.floor(editor.state.doc.childCount / 2));
    let at = 0;
    editor.state.doc.forEach((node, offset) => {
      if (node === middle) at = offset + 1;
    });
    editor.commands.setTextSelection(at);
  });
  const split = await timedKeys(['Control', 'Shift', 'Enter']);
  await waitForRows(app, 'SELECT 1;', {}, () => live() === 3, 60_000);
  console.log(`split: key to the shorter text shown, ${ms(split)} (the core's part: bench/scene_split_bench.cpp, target 50 ms)`);
  await focusEnd(app);
  report('after the split', await typeMeasured(app, KEYSTROKES));

  const merge = await timedKeys(['Control', 'Shift', 'M']);
  await waitForRows(app, 'SELECT 1;', {}, () => live() === 2, 60_000);
  console.log(`merge: key to the joined text shown, ${ms(merge)}`);
  await focusEnd(app);
  report('after the merge', await typeMeasured(app, KEYSTROKES));
} finally {
  await app.close();
}
