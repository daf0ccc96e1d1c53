// The sync control in each status, its menu, the sign-in dialog's three views and the conflict
// dialog, against the real velnor-sync-server on 127.0.0.1.
import { mkdtempSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { makeStory } from '../editor-support.mjs';
import { makeConflict, signIn, startRealService, syncEnv, waitForStatus } from '../sync-support.mjs';

const keyFile = path.join(mkdtempSync(path.join(os.tmpdir(), 'velnor-screens-key-')), 'credential.key');
const PASSWORD = 'correct horse battery';
let service = null;
let other = null;

async function launch() {
  service = await startRealService();
  other = await service.signUp('ann@example.com', PASSWORD);
  await service.api('POST', '/auth/register', { email: 'unverified@example.com', password: PASSWORD, terms_accepted: true, terms_version: '2026-05-24' });
  return { env: syncEnv(service, keyFile) };
}
async function teardown() {
  await service?.close();
  service = null;
}
function screen(name, setup) {
  return { name, launch, teardown, setup };
}

async function signedIn(app) {
  await signIn(app, 'ann@example.com', PASSWORD);
  await waitForStatus(app, 'synced');
}

async function showStatus(app, status) {
  await signedIn(app);
  await app.call('test.setSyncStatus', { status });
  await waitForStatus(app, status);
}

async function openDialog(app) {
  await app.page.click('[data-testid="sync-sign-in"]');
  await app.page.waitForSelector('[data-testid="sign-in-form"]');
}

export const screens = [
  screen('sync-signed-out', async (app) => app.page.waitForSelector('[data-testid="sync-sign-in"]')),
  ...['idle', 'syncing', 'synced', 'conflict', 'offline', 'error', 'update_required'].map((status) => screen(`sync-status-${status}`, (app) => showStatus(app, status))),
  screen('sync-menu', async (app) => {
    await showStatus(app, 'offline');
    await app.page.click('[data-testid="sync-status"]');
    await app.page.waitForSelector('[data-testid="sync-endpoint-hint"]');
  }),
  screen('sync-sign-in', async (app) => {
    await openDialog(app);
    await app.page.type('[data-testid="sign-in-email"]', 'ann@example.com');
    await app.page.type('[data-testid="sign-in-password"]', 'not the password');
    await app.page.click('[data-testid="sign-in-submit"]');
    await app.page.waitForSelector('[data-testid="sign-in-error"]');
  }),
  screen('sync-register', async (app) => {
    await openDialog(app);
    await app.page.click('[data-testid="sign-in-switch"]');
    await app.page.type('[data-testid="sign-in-name"]', 'Ann Marlow');
    await app.page.type('[data-testid="sign-in-email"]', 'ann@example.com');
    await app.page.type('[data-testid="sign-in-password"]', PASSWORD);
  }),
  screen('sync-registered', async (app) => {
    await openDialog(app);
    await app.page.click('[data-testid="sign-in-switch"]');
    await app.page.type('[data-testid="sign-in-email"]', 'ann@example.com');
    await app.page.type('[data-testid="sign-in-password"]', PASSWORD);
    await app.page.click('[data-testid="sign-in-terms"]');
    await app.page.click('[data-testid="sign-in-submit"]');
    await app.page.waitForSelector('[data-testid="sign-in-registered"]');
  }),
  screen('sync-verify', async (app) => {
    await signIn(app, 'unverified@example.com', PASSWORD);
    await app.page.waitForSelector('[data-testid="sign-in-code"]');
    await app.page.type('[data-testid="sign-in-code"]', '1234');
  }),
  screen('sync-conflict', conflictUp),
  // Put off: the control counts the conflict that waits.
  screen('sync-conflict-waiting', async (app) => {
    await conflictUp(app);
    await app.page.click('[data-testid="conflict-later"]');
    await app.page.waitForSelector('[data-testid="sync-conflicts"]');
  }),
];

async function conflictUp(app) {
  await signIn(app, 'ann@example.com', PASSWORD);
  // A window that showed a conflict of this account on an earlier screen meets it again.
  await app.page.waitForSelector('[data-testid="sync-status"][data-status="synced"], [data-testid="conflict-dialog"]', { timeout: 20_000 });
  if (await app.page.$('[data-testid="conflict-dialog"]')) return;
  const shared = '<p>The keeper counted the steps again, one hundred and twelve, as he had every night since the storm.</p>';
  const { sceneIds } = await makeStory(app, { title: 'The Lighthouse', scenes: [{ title: 'Arrival', content: '<p>The lamp had gone out long before she reached the pier.</p>' }] });
  await makeConflict(app, service, other.access_token, sceneIds[0], {
    theirs: `<p>The lamp was still burning when the boat came in.</p>${shared}`,
    mine: `<p>The lamp had gone out. She ran the last yards to the ladder.</p>${shared}`,
  });
}
