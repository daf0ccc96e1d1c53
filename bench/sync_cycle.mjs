// One sync cycle in the real window against the real velnor-sync-server on 127.0.0.1: 10,000
// scenes waiting to be pushed here, 10,000 scenes from another device waiting to be pulled.
// Measures the cycle from the "syncing" status to the "synced" one as the page shows them
// (target 2 s), and, while it runs, how long the window's thread was held at most (target: never
// more than a frame, 16.7 ms; the host's stall watch, VELNOR_WINDOW_WATCH, logs it), the gaps
// between the page's animation frames and the round trips of a call answered on the window's
// thread, beside the same figures for an idle second before it. A round trip also waits for the
// page to be free to read its answer. The calls the core answers are listed too: they wait while
// the pulled rows are written.
//
// For finding where the time goes: SYNC_PAGE_PROFILE=file writes the page's processor profile of
// the cycle (.cpuprofile, with its heaviest functions printed), SYNC_PERF=file records the
// application's threads with `perf record` for the same span.
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { databaseFile, query } from '../e2e/editor-support.mjs';
import { launchVelnor } from '../e2e/harness.mjs';
import { startRealService } from '../e2e/sync-support.mjs';
import { ms } from './lib/figures.mjs';

const ROWS = Number(process.env.SYNC_ROWS ?? 10_000);
const EMAIL = 'bench@example.org';
const PASSWORD = 'benchmark password';
const now = new Date().toISOString();
const text = `<p>${'word '.repeat(180).trim()}</p>`;

// Processor time (ms) used so far by these processes and their children, and the page faults
// they took (each first touch of fresh memory; on a virtual machine several microseconds each),
// from /proc: on a machine shared with other work they tell the cost where the clock tells the wait.
function usage(pids) {
  let ticks = 0;
  let faults = 0;
  const seen = new Set();
  const visit = (pid) => {
    if (seen.has(pid)) return;
    seen.add(pid);
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
      faults += Number(fields[7]);
      for (const child of readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(' ').filter(Boolean)) visit(Number(child));
    } catch {
      /* gone */
    }
  };
  pids.forEach(visit);
  return { ms: (ticks * 1000) / 100, faults };
}

function row(table, data) {
  const full = { created_at: now, updated_at: now, deleted_at: null, sync_status: 'pending_push', server_updated_at: null, ...data };
  return { table, operation: 'insert', id: data.id, data: full, updated_at: now };
}

const service = await startRealService();
let app;
try {
  // The other device's story: a chapter of ROWS scenes, on the service before this one signs in.
  const peer = await service.signUp(EMAIL, PASSWORD);
  const changes = [
    row('stories', { id: 'peer-story', title: 'From the other device', tags: '[]', archived: 0 }),
    row('chapters', { id: 'peer-chapter', story_id: 'peer-story', part_id: null, title: 'Elsewhere', position: 0, word_count: 0 }),
  ];
  for (let i = 0; i < ROWS; i++)
    changes.push(
      row('scenes', { id: `peer-scene-${i}`, chapter_id: 'peer-chapter', story_id: 'peer-story', title: `Scene ${i}`, content: text, position: i, word_count: 180 }),
    );
  await service.api('POST', '/sync/push', { device_id: 'peer-device', changes }, peer.access_token);

  // This device's story: ROWS scenes written here and never pushed.
  // Without a GPU, Qt composites every frame of the window through llvmpipe (software OpenGL),
  // which costs more processor time than the cycle itself on this machine; Qt Quick's software
  // renderer stands in for the GPU a writer's machine has. SYNC_BENCH_GL=1 keeps OpenGL.
  const renderer = process.env.SYNC_BENCH_GL ? {} : { QT_QUICK_BACKEND: 'software' };
  app = await launchVelnor({ env: { ...renderer, VELNOR_WINDOW_WATCH: '1', VELNOR_SYNC_URL: service.url, VELNOR_CREDENTIAL_KEY_FILE: `${process.env.TMPDIR ?? '/tmp'}/velnor-sync-bench-${process.pid}.key` } });
  await app.page.waitForSelector('[data-testid="library-sidebar"]');
  const story = await app.call('library.createStory', { title: 'Written here', genre: null, synopsis: null });
  const chapter = await app.call('library.createChapter', { storyId: story.id, partId: null, title: 'Here' });
  execFileSync('sqlite3', [databaseFile(app)], {
    input: `.timeout 10000
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${ROWS})
INSERT INTO scenes (id, chapter_id, story_id, title, content, position, word_count, created_at, updated_at, sync_status)
SELECT 'local-scene-' || i, '${chapter.id}', '${story.id}', 'Scene ' || i, '${text}', i, 180, '${now}', '${now}', 'pending_push' FROM n;
COMMIT;
`,
  });

  // Frame gaps, window-thread round trips, core round trips and the statuses shown, in the page.
  await app.page.evaluate(() => {
    const rec = { phase: 'idle', gaps: { idle: [], cycle: [] }, window: { idle: [], cycle: [] }, core: { idle: [], cycle: [] }, statuses: [] };
    window.__syncBench = rec;
    let last = performance.now();
    const frame = (t) => {
      rec.gaps[rec.phase].push(t - last);
      last = t;
      if (!rec.done) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    const probe = async (method, into) => {
      while (!rec.done) {
        const t0 = performance.now();
        await window.__velnor.call(method, {});
        rec[into][rec.phase].push(performance.now() - t0);
        await new Promise((r) => setTimeout(r, 5));
      }
    };
    probe('app.info', 'window');
    probe('sync.snapshot', 'core');
    let shown = null;
    new MutationObserver(() => {
      const status = document.querySelector('[data-testid="sync-status"]')?.dataset.status ?? null;
      if (status === shown) return;
      shown = status;
      rec.statuses.push({ status, at: performance.now() });
      if (status === 'syncing') rec.phase = 'cycle';
      if (status !== 'syncing' && rec.phase === 'cycle') rec.done = true;
    }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-status'] });
  });
  await new Promise((r) => setTimeout(r, 1000));

  // Optional profiles of the cycle (see the top of this file).
  let cdp = null;
  if (process.env.SYNC_PAGE_PROFILE) {
    cdp = await app.page.target().createCDPSession();
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  let perf = null;
  if (process.env.SYNC_PERF) {
    // The application itself, under the xvfb-run shell.
    const find = (pid) => {
      if (readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'velnor') return pid;
      for (const child of readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(' ').filter(Boolean)) {
        const found = find(Number(child));
        if (found) return found;
      }
      return null;
    };
    const pid = find(app.child.pid);
    perf = spawn('perf', ['record', '-F', '499', '--call-graph', 'dwarf,16384', '-p', String(pid), '-o', process.env.SYNC_PERF], { stdio: 'ignore' });
    await new Promise((r) => setTimeout(r, 500));
  }

  // Signing in starts the cycle.
  const appBefore = usage([app.child.pid]);
  const serviceBefore = usage([service.pid]);
  const logsBefore = app.logs.join('');
  const signedIn = await app.call('sync.login', { email: EMAIL, password: PASSWORD });
  if (signedIn.view !== 'signedIn') throw new Error(`sign-in ended in ${JSON.stringify(signedIn)}`);
  await app.page.waitForFunction(() => window.__syncBench.done, { timeout: 300_000, polling: 100 });
  const rec = await app.page.evaluate(() => window.__syncBench);
  // The watch reports every half second: the reports from sign-in on, and the two before it.
  const stalls = (text) => [...text.matchAll(/\[window\] longest stall ([\d.]+) ms/g)].map((m) => Number(m[1]));
  const stallsIdle = stalls(logsBefore).slice(-2);
  await new Promise((r) => setTimeout(r, 600));
  const stallsCycle = stalls(app.logs.join('')).slice(stalls(logsBefore).length);
  const appAfter = usage([app.child.pid]);
  const serviceAfter = usage([service.pid]);
  const appUsed = appAfter.ms - appBefore.ms;
  const used = appUsed + serviceAfter.ms - serviceBefore.ms;
  if (perf) {
    perf.kill('SIGINT');
    await new Promise((r) => perf.once('exit', r));
  }
  if (cdp) {
    const { profile } = await cdp.send('Profiler.stop');
    writeFileSync(process.env.SYNC_PAGE_PROFILE, JSON.stringify(profile));
    const self = new Map();
    const dt = new Map();
    profile.samples.forEach((id, i) => dt.set(id, (dt.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)));
    for (const node of profile.nodes) {
      const { functionName, url, lineNumber } = node.callFrame;
      const key = `${functionName || '(anonymous)'} ${url.split('/').at(-1)}:${lineNumber + 1}`;
      self.set(key, (self.get(key) ?? 0) + (dt.get(node.id) ?? 0) / 1000);
    }
    console.log('  page profile, self time:');
    for (const [key, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 15)) console.log(`    ${ms(t)} ${key}`);
  }

  const start = rec.statuses.find((s) => s.status === 'syncing').at;
  const end = rec.statuses.at(-1);
  const max = (list) => (list.length ? Math.max(...list) : 0);
  const counts = query(
    databaseFile(app),
    "SELECT SUM(sync_status = 'synced') AS synced, SUM(sync_status = 'pending_push') AS pending FROM scenes;",
  )[0];
  // Every page of a third device's first pull.
  let onService = 0;
  for (let since = '1970-01-01T00:00:00.000Z', more = true; more; ) {
    const page = await service.api('GET', `/sync/pull?device_id=third&since=${encodeURIComponent(since)}`, undefined, peer.access_token);
    onService += page.changes.filter((c) => c.table === 'scenes').length;
    ({ checkpoint: since, more } = page);
  }

  console.log(
    `sync cycle in the window, ${ROWS} pushed + ${ROWS} pulled: ${ms(end.at - start)} to "${end.status}" (target 2000 ms); ` +
      `scenes here synced ${counts.synced}, pending ${counts.pending}; scenes on the service ${onService}; ` +
      `processor time of the application (window and page) and the service from sign-in to the end ${ms(used)} ` +
      `(application ${ms(appUsed)}, service ${ms(used - appUsed)})`,
  );
  console.log(
    `  page faults from sign-in to the end: application ${appAfter.faults - appBefore.faults}, service ${serviceAfter.faults - serviceBefore.faults}`,
  );
  const phases = /\[sync-engine\] cycle of [^\n]*/.exec(app.logs.join(''));
  if (phases) console.log(`  the core's phases: ${phases[0].replace('[sync-engine] ', '')}`);
  console.log(
    `  window's thread held at most ${ms(max(stallsCycle))} during the cycle, ${ms(max(stallsIdle))} idle before (target 16.7 ms)`,
  );
  console.log(
    `  longest frame gap ${ms(max(rec.gaps.cycle))} during the cycle, ${ms(max(rec.gaps.idle))} idle before (target 16.7 ms); ` +
      `frames during the cycle ${rec.gaps.cycle.length}`,
  );
  console.log(
    `  window-thread call (app.info): longest ${ms(max(rec.window.cycle))} during, ${ms(max(rec.window.idle))} idle; ` +
      `core call (sync.snapshot): longest ${ms(max(rec.core.cycle))} during, ${ms(max(rec.core.idle))} idle`,
  );
} finally {
  await app?.close();
  await service.close();
}
