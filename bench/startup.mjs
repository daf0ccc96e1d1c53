// Start-up time: milliseconds from process start to the first paint of the library view, beside
// the same figure for a bare Qt WebEngine window showing a static page (the floor).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const build = path.resolve(process.env.BUILD ?? 'build');
const runs = Number(process.env.RUNS ?? 7);

function timeToFirstPaint(binary) {
  return new Promise((resolve, reject) => {
    const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-bench-'));
    const env = { ...process.env, VELNOR_DATA_DIR: dataDir, QT_QPA_PLATFORM: 'xcb' };
    env.QTWEBENGINE_CHROMIUM_FLAGS = `${env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --disable-gpu`;
    if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
    const start = process.hrtime.bigint();
    const child = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let done = false;
    let buffer = '';
    child.stderr.on('data', (d) => {
      buffer += d;
      if (!done && buffer.includes('[startup] first-paint')) {
        done = true;
        resolve(Number(process.hrtime.bigint() - start) / 1e6);
        child.kill('SIGTERM');
      }
    });
    child.on('exit', () => {
      rmSync(dataDir, { recursive: true, force: true });
      if (!done) reject(new Error(`${binary} exited before its first paint`));
    });
  });
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const results = {};
for (const [name, binary] of [
  ['bare Qt WebEngine window (floor)', path.join(build, 'bin', 'velnor_bare_window')],
  ['Velnor library view', path.join(build, 'bin', 'velnor')],
]) {
  await timeToFirstPaint(binary); // warm the disk cache
  const times = [];
  for (let i = 0; i < runs; i++) times.push(await timeToFirstPaint(binary));
  results[name] = median(times);
  console.log(`startup: ${name}: median ${median(times).toFixed(0)} ms over ${runs} runs`);
}
const [floor, velnor] = Object.values(results);
console.log(`startup: Velnor / floor = ${(velnor / floor).toFixed(2)} (target 1.30 or less)`);
