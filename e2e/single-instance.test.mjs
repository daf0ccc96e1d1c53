// One writer per data folder: a second start with the folder an open window holds hands over to
// that window (which is told to come forward) and ends with status 0; velnor-cli refuses to change
// the library while the window is open. Raising a window cannot be seen under Xvfb, so the test
// checks that the first process received the hand-over.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchVelnor, velnorBinary } from './harness.mjs';

function runToEnd(program, args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (d) => (output += d));
    child.stderr.on('data', (d) => (output += d));
    child.once('error', reject);
    child.once('exit', (code) => resolve({ code, output }));
  });
}

async function waitFor(check, what, timeout = 30_000) {
  const deadline = Date.now() + timeout;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

describe('one writer per data folder', () => {
  let app;
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-single-'));
  before(async () => {
    app = await launchVelnor({ dataDir });
  });
  after(async () => {
    await app?.close();
    rmSync(dataDir, { recursive: true, force: true });
  });

  it('a second start hands over to the open window and ends with status 0', async () => {
    const env = { VELNOR_DATA_DIR: app.dataDir, QT_QPA_PLATFORM: 'offscreen' };
    if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
    const second = await runToEnd(velnorBinary, [], env);
    assert.equal(second.code, 0, second.output);
    assert.match(second.output, /already open with this data folder/);
    await waitFor(
      () => app.logs.join('').includes('another start handed over to this window'),
      'the first window to receive the hand-over',
    );
    // The first window still works after the hand-over.
    assert.equal(await app.page.evaluate(() => document.documentElement.dataset.ready), 'true');
  });

  it('velnor-cli refuses to change a library an open window holds', async () => {
    const cli = path.join(path.dirname(velnorBinary), 'velnor-cli');
    const refused = await runToEnd(cli, ['--data-dir', app.dataDir, 'generate', '--words', '100'], {});
    assert.equal(refused.code, 3, refused.output);
    assert.match(refused.output, /is in use by an open Velnor window; close it before running "generate"/);
    const listed = await runToEnd(cli, ['--data-dir', app.dataDir, 'list'], {});
    assert.equal(listed.code, 0, listed.output);
  });
});

describe('automatic backups', () => {
  it('a close writes a backup of the library beside the database, after the window has gone', async () => {
    const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-backups-'));
    try {
      const app = await launchVelnor({ dataDir });
      await app.call('library.createStory', { title: 'Kept Safe' });
      // SIGTERM to the program alone, as a session's logout sends it (the whole group would take
      // the virtual display away first).
      const pid = Number(execFileSync('pgrep', ['-P', String(app.child.pid), '-x', 'velnor'], { encoding: 'utf8' }).trim());
      process.kill(pid, 'SIGTERM');
      await app.exited;
      app.browser.disconnect();
      const names = existsSync(path.join(dataDir, 'backups')) ? readdirSync(path.join(dataDir, 'backups')) : [];
      assert.ok(names.length, app.logs.join(''));
      assert.equal(names.length, 1, names.join(', '));
      assert.match(names[0], /^velnor-backup-\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2}Z\.zip$/);
      assert.ok(app.logs.join('').includes(`[backup] wrote ${path.join(dataDir, 'backups', names[0])}`));
    } finally {
      rmSync(dataDir, { recursive: true, force: true });
    }
  });
});
