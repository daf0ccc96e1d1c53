// The real sync service for the end-to-end tests, the screenshots and the cycle benchmark:
// velnor-sync-server started on 127.0.0.1, spoken to as another device of the account would.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { databaseFile, query } from './editor-support.mjs';
import { freePort } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const serverBinary = path.join(root, process.env.BUILD ?? 'build', 'bin', 'velnor-sync-server');

/**
 * The real velnor-sync-server on 127.0.0.1 with a fresh SQLite file, in development mode (codes
 * go to its log). `api` speaks to it as another device would; `signUp` makes a verified account.
 */
export async function startRealService(extraArgs = []) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'velnor-sync-service-'));
  const port = await freePort();
  const child = spawn(
    serverBinary,
    ['--listen', `127.0.0.1:${port}`, '--db', `sqlite:${path.join(dir, 'sync.db')}`, '--dev', '--rate-limit-address', '1000', '--rate-limit-account', '1000', ...extraArgs],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  let log = '';
  child.stderr.on('data', (d) => (log += d));
  const exited = new Promise((r) => child.once('exit', r));
  const url = `http://127.0.0.1:${port}`;

  async function api(method, route, body, token) {
    const headers = {};
    if (body !== undefined) headers['content-type'] = 'application/json';
    if (token) headers.authorization = `Bearer ${token}`;
    const res = await fetch(url + route, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const reply = await res.json();
    if (!reply.success) throw new Error(`${route}: ${reply.error?.message}`);
    return reply.data;
  }

  async function codeFor(email) {
    const pattern = new RegExp(`verification code for ${email.replace(/[.+]/g, '\\$&')}: (\\d{6})`, 'g');
    for (let i = 0; i < 500; i++) {
      const found = [...log.matchAll(pattern)].at(-1);
      if (found) return found[1];
      await new Promise((r) => setTimeout(r, 10));
    }
    throw new Error(`no verification code for ${email} in the service log`);
  }

  for (let i = 0; ; i++) {
    try {
      await fetch(`${url}/auth/me`);
      break;
    } catch (error) {
      if (i > 500 || child.exitCode !== null) throw new Error(`velnor-sync-server did not start: ${error.message}\n${log}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  return {
    url,
    pid: child.pid,
    api,
    codeFor,
    get log() {
      return log;
    },
    /** Registers and verifies `email`; resolves with the verified session's tokens. */
    async signUp(email, password) {
      await api('POST', '/auth/register', { email, password, terms_accepted: true, terms_version: '2026-05-24' });
      const pending = await api('POST', '/auth/login', { email, password });
      return api('POST', '/auth/verify-email-code', { code: await codeFor(email) }, pending.access_token);
    },
    async close() {
      child.kill('SIGTERM');
      await exited;
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

const EPOCH = encodeURIComponent('1970-01-01T00:00:00.000Z');

/** Every row the service holds for the account, as a device that never wrote one would pull it. */
export async function serviceRows(service, token) {
  const { changes } = await service.api('GET', `/sync/pull?device_id=observer&since=${EPOCH}`, undefined, token);
  return new Map(changes.map((c) => [c.id, c]));
}

/** Another device of the account changes a row it has pulled; resolves with the row it pushed. */
export async function editElsewhere(service, token, id, fields) {
  const held = (await serviceRows(service, token)).get(id);
  if (!held) throw new Error(`the service holds no row ${id}`);
  const at = new Date(Date.parse(held.updated_at) + 60_000).toISOString();
  const data = { ...held.data, ...fields, updated_at: at, server_updated_at: held.updated_at };
  const { conflicts } = await service.api('POST', '/sync/push', { device_id: 'other-device', changes: [{ table: held.table, operation: 'update', id, data, updated_at: at }] }, token);
  if (conflicts.length) throw new Error(`the other device's edit of ${id} conflicted`);
  return data;
}

/**
 * A scene changed both here and on another device: synced first, then edited on both sides, then
 * a cycle that meets the conflict. Resolves once the dialog is up.
 */
export async function makeConflict(app, service, token, sceneId, { mine, theirs }) {
  const synced = () => query(databaseFile(app), 'SELECT sync_status FROM scenes WHERE id = :id;', { id: sceneId })[0]?.sync_status === 'synced';
  await waitUntil(async () => {
    await runCycle(app);
    return synced();
  });
  await editElsewhere(service, token, sceneId, { content: theirs });
  await app.call('library.updateScene', { id: sceneId, fields: { content: mine } });
  await app.call('sync.syncNow');
  await app.page.waitForSelector('[data-testid="conflict-dialog"]', { timeout: 20_000 });
}

/** Asks for a cycle and waits until one has ended after the request (the log tells). */
export async function runCycle(app) {
  const ends = () => (app.logs.join('').match(/\[sync-engine\] status → (synced|conflict|error|offline)/g) ?? []).length;
  const before = ends();
  await app.call('sync.syncNow');
  await waitUntil(() => ends() > before, 30_000);
}

export async function waitUntil(check, timeout = 15_000) {
  const deadline = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** The environment that points a window at `service`, with its key file outside the data folder. */
export function syncEnv(service, keyFile) {
  return { VELNOR_SYNC_URL: service.url, VELNOR_CREDENTIAL_KEY_FILE: keyFile };
}

/** Signs in through the dialog and waits for the signed-in control. */
export async function signIn(app, email, password) {
  await app.page.click('[data-testid="sync-sign-in"]');
  await app.page.waitForSelector('[data-testid="sign-in-email"]');
  await app.page.type('[data-testid="sign-in-email"]', email);
  await app.page.type('[data-testid="sign-in-password"]', password);
  await app.page.click('[data-testid="sign-in-submit"]');
}

export async function waitForStatus(app, status, timeout = 20_000) {
  await app.page.waitForSelector(`[data-testid="sync-status"][data-status="${status}"]`, { timeout });
}
