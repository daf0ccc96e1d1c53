// Starts the real window under a virtual display with a fresh data folder and drives it with
// puppeteer-core over the remote-debugging port.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(root, process.env.BUILD ?? 'build');
export const velnorBinary = path.join(buildDir, 'bin', 'velnor');

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDevtools(port, child, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let exited = null;
  child.once('exit', (code) => (exited = code));
  while (Date.now() < deadline) {
    if (exited !== null) throw new Error(`velnor exited with ${exited} before it was ready`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (res.ok) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('velnor did not open its debugging port in time');
}

/**
 * Starts Velnor. Services are recorded (no native dialogs); `dataDir` defaults to a fresh folder.
 * Returns { page, browser, dataDir, logs, call, child, close }.
 */
/** Whether any process of the process group `pgid` is still running. */
function groupAlive(pgid) {
  try {
    process.kill(-pgid, 0);
    return true;
  } catch {
    return false;
  }
}

export async function launchVelnor({ dataDir, env = {}, width = 1400, height = 900, binary = velnorBinary } = {}) {
  const port = await freePort();
  const ownDir = !dataDir;
  dataDir ??= mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-'));
  mkdirSync(dataDir, { recursive: true });
  const childEnv = {
    ...process.env,
    VELNOR_DATA_DIR: dataDir,
    VELNOR_RECORD_SERVICES: '1',
    VELNOR_REMOTE_DEBUGGING_PORT: String(port),
    QTWEBENGINE_CHROMIUM_FLAGS: `${process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? ''} --disable-gpu`,
    ...env,
  };
  if (process.getuid?.() === 0) childEnv.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const child = spawn(
    'xvfb-run',
    ['-a', '-s', `-screen 0 ${width + 200}x${height + 200}x24`, binary],
    { env: childEnv, detached: true, stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const logs = [];
  const exited = new Promise((r) => child.once('exit', r));
  child.stdout.on('data', (d) => logs.push(String(d)));
  child.stderr.on('data', (d) => logs.push(String(d)));

  const stop = async () => {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      /* already gone */
    }
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    // xvfb-run may end before the window it started has finished closing (its close-time backup
    // still writing into the data folder): wait until no process of the group is left.
    const deadline = Date.now() + 30_000;
    while (Date.now() < deadline && groupAlive(child.pid)) await new Promise((r) => setTimeout(r, 50));
    if (ownDir) rmSync(dataDir, { recursive: true, force: true });
  };

  try {
    await waitForDevtools(port, child, 60_000);
    const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    const target = await browser.waitForTarget((t) => t.url().startsWith('velnor://app/'), { timeout: 30_000 });
    const page = await target.page();
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 30_000 });
    const call = (method, params) =>
      page.evaluate((m, p) => window.__velnor.call(m, p), method, params ?? {});
    return {
      page,
      browser,
      dataDir,
      logs,
      call,
      /** The xvfb-run process; it exits with Velnor's status. */
      child,
      /** Settles when the program has ended (a restart closes the window). */
      exited,
      async close() {
        browser.disconnect();
        await stop();
      },
    };
  } catch (error) {
    await stop();
    error.message += `\n--- velnor output ---\n${logs.join('')}`;
    throw error;
  }
}

/** Saves a screenshot of the window's page. */
export async function screenshot(app, file) {
  mkdirSync(path.dirname(file), { recursive: true });
  await app.page.screenshot({ path: file });
  return file;
}
