// A writer's library at scale, in the real window: about 1,000,000 generated words in five
// stories of 200,000 words, and beside them a story holding one 150,000-word scene.
// - opening the long scene (spell checking is always on) until its last lines are painted:
//   target 300 ms;
// - typing at the end of that scene, key to next frame: target 16 ms at the 95th percentile;
// - each export format of a 200,000-word story, from the call to the file written: target 1 s;
// - the memory of all Velnor's processes (proportional set size, so shared pages count once),
//   at the library view and with the long scene open, beside a bare Qt WebEngine window's.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchVelnor } from '../e2e/harness.mjs';
import { focusEnd, longScene, makeStory, openScene, openStory } from '../e2e/editor-support.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { installProbe, report, timeOpen, typeMeasured } from './lib/typing.mjs';
import { memoryOf } from './lib/memory.mjs';

const build = path.resolve(process.env.BUILD ?? 'build');
const OPENS = Number(process.env.OPENS ?? 7);
const EXPORTS = Number(process.env.EXPORTS ?? 3);
const KEYSTROKES = Number(process.env.KEYSTROKES ?? 200);
const FORMATS = ['txt', 'docx', 'manuscript', 'pdf', 'epub'];

const settle = () => new Promise((r) => setTimeout(r, 3000));

async function bareWindowMemory() {
  const env = { ...process.env, QT_QPA_PLATFORM: 'xcb' };
  if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const child = spawn(path.join(build, 'bin', 'velnor_bare_window'), [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  try {
    await new Promise((resolve, reject) => {
      child.stderr.on('data', (d) => String(d).includes('[startup] first-paint') && resolve());
      child.once('exit', () => reject(new Error('the bare window exited before its first paint')));
    });
    await settle();
    return memoryOf(child.pid);
  } finally {
    const gone = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await gone;
  }
}

const mb = (m) => `${m.mb.toFixed(0)} MB in ${m.processes} processes`;

// ---- the library ----

const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-bench-scale-'));
const out = mkdtempSync(path.join(os.tmpdir(), 'velnor-bench-scale-out-'));
try {
  execFileSync(path.join(build, 'bin', 'velnor-cli'), ['--data-dir', dataDir, 'generate', '--words', '1000000', '--stories', '5'], {
    stdio: 'ignore',
  });
  const floor = await bareWindowMemory();
  console.log(`scale: memory of a bare Qt WebEngine window: ${mb(floor)}`);

  const app = await launchVelnor({ dataDir });
  try {
    await app.page.waitForSelector('[data-testid="story-card"]');
    await settle();
    const atLibrary = memoryOf(app.child.pid, 'velnor');
    console.log(`scale: memory of Velnor at the library view, 1,000,000-word library: ${mb(atLibrary)} (${(atLibrary.mb / floor.mb).toFixed(2)} × the bare window)`);

    // Exports of the largest generated story, each through a path granted as a save dialog does.
    const snapshot = await app.call('library.snapshot');
    const sent = JSON.stringify(snapshot).length / 1e6;
    console.log(
      `scale: the library as the page receives it at start: ${sent.toFixed(2)} MB of JSON for ` +
        `${snapshot.upsert.stories.length} stories' figures and ${snapshot.upsert.scenes.length} scenes`,
    );
    const [largestId, largestWords] = snapshot.upsert.figures.map((f) => [f.id, f.words]).sort((a, b) => b[1] - a[1])[0];
    for (const format of FORMATS) {
      const times = [];
      for (let i = 0; i < EXPORTS; i++) {
        const file = path.join(out, `largest-${i}.${format === 'manuscript' ? 'docx' : format}`);
        await app.call('test.scriptAnswers', { answers: [file] });
        await app.call('dialog.save', { defaultPath: path.basename(file), filters: [] });
        const t0 = performance.now();
        await app.call('export.run', { storyId: largestId, format, path: file });
        times.push(performance.now() - t0);
      }
      console.log(
        `scale: export ${format}, ${largestWords.toLocaleString('en-US')}-word story: median ${ms(percentile(times, 50))}, max ${ms(Math.max(...times))} over ${EXPORTS} runs (target 1000 ms)`,
      );
    }

    // The long scene, beside an empty one to open it from.
    const { sceneIds } = await makeStory(app, {
      title: 'Long Scene',
      scenes: [{ title: 'One hundred fifty thousand', content: longScene(150000, 40) }, { title: 'Empty' }],
    });
    await openStory(app, 'Long Scene');
    const opens = [];
    for (let i = 0; i < OPENS; i++) {
      await openScene(app, sceneIds[1]);
      opens.push(await timeOpen(app, sceneIds[0], 3000));
    }
    console.log(
      `scale: open the 150,000-word scene, spell checking on: median ${ms(percentile(opens, 50))}, max ${ms(Math.max(...opens))} over ${OPENS} opens (target 300 ms)`,
    );
    await settle();
    const withScene = memoryOf(app.child.pid, 'velnor');
    console.log(`scale: memory of Velnor with the 150,000-word scene open: ${mb(withScene)} (${(withScene.mb / floor.mb).toFixed(2)} × the bare window)`);

    await installProbe(app);
    await focusEnd(app);
    report('150,000-word scene', await typeMeasured(app, KEYSTROKES), 'scale: typing');
  } finally {
    await app.close();
  }
} finally {
  rmSync(dataDir, { recursive: true, force: true });
  rmSync(out, { recursive: true, force: true });
}
