// Start-up time: milliseconds from process start to the first frame holding the library's stories
// (the page's "stories-painted" mark: a frame requested once the loaded stories are rendered),
// beside the same figure for a bare Qt WebEngine window showing a static page (the floor), with
// an empty library, a generated library of about 1,000,000 words and one of 10,000,000 words in
// 30 stories. Each figure is the median of RUNS runs (7 by default) after one round that warms
// the disk cache. The ratios are taken beside the bare window drawn as Velnor draws (in
// software, when there is no graphics device: like for like) and as Qt ships it.
//
// Velnor's page writes its milestones as "[startup] <name> <ms since navigation> <navigation
// start>", which gives the breakdown: process start (spawn to the page's navigation), page load
// (navigation to the first script), bridge ready, settings and library loaded, first paint.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const build = path.resolve(process.env.BUILD ?? 'build');
const runs = Number(process.env.RUNS ?? 7);
const MARKS = ['page-loaded', 'bridge-ready', 'settings-loaded', 'library-loaded', 'first-paint', 'stories-painted'];

/** One start: the first-paint time and, for Velnor, every milestone (ms since spawn). */
function startOnce(binary, dataDir, { waitForAll, env: extra = {} }) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, ...extra, VELNOR_DATA_DIR: dataDir, QT_QPA_PLATFORM: 'xcb' };
    env.QTWEBENGINE_CHROMIUM_FLAGS = `${env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --disable-gpu`;
    if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
    const spawnedAt = Date.now();
    const start = process.hrtime.bigint();
    const child = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    const marks = {};
    let buffer = '';
    let done = false;
    let pageError = '';
    // The next start waits for this process to end: one still closing holds the data folder,
    // and a start that finds it held hands over to it and exits.
    const finish = () => {
      done = true;
      child.once('exit', () => resolve(marks));
      child.kill('SIGTERM');
    };
    child.stderr.on('data', (d) => {
      buffer += d;
      let newline;
      while ((newline = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, newline);
        buffer = buffer.slice(newline + 1);
        if (line.includes('[page:error]')) pageError = line;
        if (line.includes('[window] no graphics device')) marks.software = true;
        const host = /\[startup\] (host-[a-z]+) (\d+)$/.exec(line);
        if (host && !done) marks[host[1]] = Number(host[2]) - spawnedAt;
        const m = /\[startup\] ([a-z-]+)(?: ([\d.]+) ([\d.]+))?/.exec(line);
        if (!m || host || done) continue;
        const [, name, sinceNavigation, navigationStart] = m;
        // The floor has no stories: its first frame is its whole page.
        const painted = binary.endsWith('velnor_bare_window') ? 'first-paint' : 'stories-painted';
        if (name === painted) marks.firstPaint = Number(process.hrtime.bigint() - start) / 1e6;
        if (sinceNavigation) {
          marks.navigation = Number(navigationStart) - spawnedAt;
          marks[name] = marks.navigation + Number(sinceNavigation);
        }
        const all = MARKS.every((k) => k in marks);
        if ('firstPaint' in marks && (!waitForAll || all)) finish();
      }
    });
    // A page that fails never paints: the run stops with the reason instead of waiting forever.
    const limit = setTimeout(() => {
      if (done) return;
      child.kill('SIGKILL');
      reject(new Error(`${binary} did not paint within 60 s (marks so far: ${JSON.stringify(marks)}) ${pageError}`));
    }, 60_000);
    child.on('exit', () => {
      clearTimeout(limit);
      if (!done) reject(new Error(`${binary} exited before its first paint`));
    });
  });
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function withLibrary(words, stories, fn) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'velnor-bench-'));
  try {
    if (words > 0) {
      execFileSync(
        path.join(build, 'bin', 'velnor-cli'),
        ['--data-dir', dir, 'generate', '--words', String(words), '--stories', String(stories)],
        { stdio: 'ignore' },
      );
    }
    return await fn(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const ms = (v) => `${v.toFixed(0)} ms`;
const velnor = path.join(build, 'bin', 'velnor');
const bare = path.join(build, 'bin', 'velnor_bare_window');
const floorDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-bench-floor-'));
// [label, words, stories, target ratio beside the bare window drawn alike]
const cases = [
  ['empty library', 0, 0, 1.2],
  ['1,000,000-word library', 1_000_000, 1, 1.3],
  ['10,000,000 words in 30 stories', Number(process.env.BIG_WORDS ?? 10_000_000), 30, 1.5],
];

// The floor and each library start in turn, round after round, so a machine whose load changes
// during the run weighs on every figure alike; each ratio is also taken within its round.
await withLibrary(0, 0, (emptyDir) =>
  withLibrary(cases[1][1], cases[1][2], (bigDir) =>
  withLibrary(cases[2][1], cases[2][2], async (hugeDir) => {
    const dirs = [emptyDir, bigDir, hugeDir];
    const floor = [];
    // Without a graphics device Velnor draws its window with Qt Quick's software renderer, where
    // a bare window keeps emulated OpenGL: the same bare window drawn in software is timed as
    // well, so that the part of the ratio due to that choice can be told from the rest.
    let software = false;
    const floorSoftware = [];
    const runsOf = cases.map(() => []);
    const ratios = cases.map(() => []);
    for (let round = 0; round <= runs; round++) {
      const f = await startOnce(bare, floorDir, { waitForAll: false });
      const fs = software ? await startOnce(bare, floorDir, { waitForAll: false, env: { QT_QUICK_BACKEND: 'software' } }) : null;
      const v = [];
      for (let c = 0; c < cases.length; c++) v.push(await startOnce(velnor, dirs[c], { waitForAll: true }));
      software ||= v.some((m) => m.software);
      if (round === 0) continue; // warms the disk cache
      floor.push(f);
      if (fs) floorSoftware.push(fs);
      v.forEach((m, c) => {
        runsOf[c].push(m);
        ratios[c].push(m.firstPaint / f.firstPaint);
      });
    }
    console.log(
      `startup: bare Qt WebEngine window (floor): median ${ms(median(floor.map((f) => f.firstPaint)))} ` +
        `over ${runs} runs (main ${ms(median(floor.map((f) => f['host-main'])))}, application ${ms(median(floor.map((f) => f['host-application'])))}, ` +
        `window shown ${ms(median(floor.map((f) => f['host-window'])))}, process start → navigation ${ms(median(floor.map((f) => f.navigation)))})`,
    );
    if (floorSoftware.length)
      console.log(
        `startup: Velnor drew in software (no graphics device); the bare window drawn the same way: median ` +
          `${ms(median(floorSoftware.map((f) => f.firstPaint)))} over ${floorSoftware.length} runs`,
      );
    cases.forEach(([label, , , target], c) => {
      const all = runsOf[c];
      const m = (k) => median(all.map((x) => x[k]));
      console.log(`startup: Velnor, process start to the stories painted, ${label}: median ${ms(m('firstPaint'))} over ${runs} runs`);
      console.log(
        `startup:   the host (medians, ms since spawn): main ${ms(m('host-main'))}, application ${ms(m('host-application'))}, ` +
          `store open ${ms(m('host-store'))}, services ${ms(m('host-services'))}, window shown ${ms(m('host-window'))}`,
      );
      console.log(
        `startup:   breakdown (medians, ms since spawn): process start → navigation ${ms(m('navigation'))}, ` +
          `page loaded ${ms(m('page-loaded'))}, bridge ready ${ms(m('bridge-ready'))}, ` +
          `settings loaded ${ms(m('settings-loaded'))}, library loaded ${ms(m('library-loaded'))}, ` +
          `first paint ${ms(m('first-paint'))}, stories painted ${ms(m('stories-painted'))}`,
      );
      const alike = floorSoftware.length ? floorSoftware : floor;
      console.log(
        `startup: stories painted / bare window drawn alike${floorSoftware.length ? ' (software)' : ''}, ${label} = ` +
          `${(m('firstPaint') / median(alike.map((f) => f.firstPaint))).toFixed(2)} (target ${target.toFixed(2)} or less)`,
      );
      console.log(
        `startup:   / bare window as Qt ships it = ${(m('firstPaint') / median(floor.map((f) => f.firstPaint))).toFixed(2)} ` +
          `(median of the rounds' own ratios ${median(ratios[c]).toFixed(2)})`,
      );
      // The same ratio by the pages' own clocks: the host passes a page's log line on only when its
      // window thread is free, and under software drawing it may be busy drawing an earlier frame.
      const floorPage = median(alike.map((f) => f['first-paint']));
      console.log(
        `startup:   by the pages' own clocks: floor drawn alike ${ms(floorPage)}, Velnor ${ms(m('stories-painted'))} = ` +
          `${(m('stories-painted') / floorPage).toFixed(2)}`,
      );
    });
  })),
);
rmSync(floorDir, { recursive: true, force: true });
