// The sync control in each status, its menu, the sign-in dialog's three views and the conflict
// dialog, against the small service of the sync tests.
import { mkdtempSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { makeStory } from '../editor-support.mjs';
import { signIn, startFakeService, syncEnv, waitForStatus } from '../sync-support.mjs';

const keyFile = path.join(mkdtempSync(path.join(os.tmpdir(), 'velnor-screens-key-')), 'credential.key');
let service = null;

async function launch() {
  service = await startFakeService();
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
  await signIn(app);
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
  ...['idle', 'syncing', 'synced', 'conflict', 'offline', 'error'].map((status) => screen(`sync-status-${status}`, (app) => showStatus(app, status))),
  screen('sync-menu', async (app) => {
    await showStatus(app, 'offline');
    await app.page.click('[data-testid="sync-status"]');
    await app.page.waitForSelector('[data-testid="sync-endpoint-hint"]');
  }),
  screen('sync-sign-in', async (app) => {
    await openDialog(app);
    await app.page.type('[data-testid="sign-in-email"]', 'ann@example.com');
    await app.page.type('[data-testid="sign-in-password"]', 'wrong');
    await app.page.click('[data-testid="sign-in-submit"]');
    await app.page.waitForSelector('[data-testid="sign-in-error"]');
  }),
  screen('sync-register', async (app) => {
    await openDialog(app);
    await app.page.click('[data-testid="sign-in-switch"]');
    await app.page.type('[data-testid="sign-in-name"]', 'Ann Marlow');
    await app.page.type('[data-testid="sign-in-email"]', 'ann@example.com');
    await app.page.type('[data-testid="sign-in-password"]', 'secret');
  }),
  screen('sync-registered', async (app) => {
    await openDialog(app);
    await app.page.click('[data-testid="sign-in-switch"]');
    await app.page.type('[data-testid="sign-in-email"]', 'ann@example.com');
    await app.page.type('[data-testid="sign-in-password"]', 'secret');
    await app.page.click('[data-testid="sign-in-terms"]');
    await app.page.click('[data-testid="sign-in-submit"]');
    await app.page.waitForSelector('[data-testid="sign-in-registered"]');
  }),
  screen('sync-verify', async (app) => {
    await signIn(app, 'unverified@example.com');
    await app.page.waitForSelector('[data-testid="sign-in-code"]');
    await app.page.type('[data-testid="sign-in-code"]', '1234');
  }),
  screen('sync-conflict', async (app) => {
    await signedIn(app);
    const { sceneIds } = await makeStory(app, { title: 'The Lighthouse', scenes: [{ title: 'Arrival', content: '<p>The lamp had gone out long before she reached the pier.</p>' }] });
    const id = sceneIds[0];
    await app.call('sync.syncNow');
    const deadline = Date.now() + 20_000;
    while (!service.rows.has(id) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    await waitForStatus(app, 'synced');
    const row = service.rows.get(id);
    service.store('scenes', id, { ...row.data, content: '<p>The lamp was still burning when the boat came in.</p>', updated_at: '2099-01-01T00:00:00.000Z' });
    await app.call('library.updateScene', { id, fields: { content: '<p>The lamp had gone out. She ran the last yards to the ladder.</p>' } });
    await app.call('sync.syncNow');
    await app.page.waitForSelector('[data-testid="conflict-dialog"]', { timeout: 20_000 });
  }),
];
