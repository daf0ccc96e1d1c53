// The account's own dialogs: the account menu, "Forgot password?" with its code view, "Change
// password", "Delete account…" before and after, and the conflict archive with an entry open,
// against the real velnor-sync-server on 127.0.0.1.
import { mkdtempSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { databaseFile, query } from '../editor-support.mjs';
import { editElsewhere, runCycle, signIn, startRealService, syncEnv, waitForStatus, waitUntil } from '../sync-support.mjs';

const keyFile = path.join(mkdtempSync(path.join(os.tmpdir(), 'velnor-screens-key-')), 'credential.key');
const PASSWORD = 'correct horse battery';
let service = null;
let other = null;

async function launch() {
  service = await startRealService();
  other = await service.signUp('ann@example.com', PASSWORD);
  await service.signUp('leaving@example.com', PASSWORD);
  return { env: syncEnv(service, keyFile) };
}
async function teardown() {
  await service?.close();
  service = null;
}
function screen(name, setup) {
  return { name, launch, teardown, setup };
}

async function signedIn(app, email = 'ann@example.com') {
  if (await app.page.$('[data-testid="sync-sign-in"]')) await signIn(app, email, PASSWORD);
  await waitForStatus(app, 'synced');
}
async function menu(app, item) {
  await app.page.click('[data-testid="sync-status"]');
  await app.page.waitForSelector(`[data-testid="${item}"]`);
  await app.page.click(`[data-testid="${item}"]`);
}

// A story settled in a conflict, keeping this device's title: the archive holds the other one.
async function archived(app) {
  await signedIn(app);
  if ((await app.call('sync.conflictArchive')).length) return;
  const story = await app.call('library.createStory', { title: 'The Lighthouse' });
  await waitUntil(async () => {
    await runCycle(app);
    return query(databaseFile(app), 'SELECT sync_status FROM stories WHERE id = :id;', { id: story.id })[0]?.sync_status === 'synced';
  });
  await editElsewhere(service, other.access_token, story.id, { title: 'The Lighthouse Keeper' });
  await app.call('library.updateStory', { id: story.id, fields: { title: 'The Lighthouse at Dusk' } });
  await app.call('sync.syncNow');
  await app.page.waitForSelector('[data-testid="conflict-dialog"]', { timeout: 20_000 });
  await app.page.click('[data-testid="conflict-keep-local"]');
  await app.page.waitForSelector('[data-testid="conflict-dialog"]', { hidden: true });
}

export const screens = [
  screen('account-menu', async (app) => {
    await signedIn(app);
    await app.page.click('[data-testid="sync-status"]');
    await app.page.waitForSelector('[data-testid="sync-delete-account"]');
  }),
  screen('account-forgot-password', async (app) => {
    await app.page.waitForSelector('[data-testid="sync-sign-in"]');
    await app.page.click('[data-testid="sync-sign-in"]');
    await app.page.click('[data-testid="sign-in-forgot"]');
    await app.page.type('[data-testid="reset-email"]', 'ann@example.com');
    await app.page.click('[data-testid="reset-send"]');
    await app.page.waitForSelector('[data-testid="reset-code"]');
    await app.page.type('[data-testid="reset-code"]', '1234');
    await app.page.type('[data-testid="reset-password"]', 'a new password');
    await app.page.type('[data-testid="reset-repeat"]', 'a new pass');
  }),
  screen('account-change-password', async (app) => {
    await signedIn(app);
    await menu(app, 'sync-change-password');
    await app.page.type('[data-testid="change-password-current"]', 'not my password');
    await app.page.type('[data-testid="change-password-new"]', 'brand new one');
    await app.page.type('[data-testid="change-password-repeat"]', 'brand new one');
    await app.page.click('[data-testid="change-password-submit"]');
    await app.page.waitForSelector('[data-testid="change-password-error"]');
  }),
  screen('account-archive', async (app) => {
    await archived(app);
    await menu(app, 'sync-conflict-archive');
    await app.page.waitForSelector('[data-testid="archive-item"]');
  }),
  screen('account-archive-entry', async (app) => {
    await archived(app);
    await menu(app, 'sync-conflict-archive');
    await app.page.waitForSelector('[data-testid="archive-item"]');
    await app.page.click('[data-testid="archive-item"]');
    await app.page.waitForSelector('[data-testid="archive-cloud-text"]');
  }),
  screen('account-delete', async (app) => {
    await signedIn(app, 'leaving@example.com');
    await menu(app, 'sync-delete-account');
    await app.page.type('[data-testid="delete-account-email"]', 'leaving@example.com');
  }),
  screen('account-deleted', async (app) => {
    await signedIn(app, 'leaving@example.com');
    await menu(app, 'sync-delete-account');
    await app.page.type('[data-testid="delete-account-email"]', 'leaving@example.com');
    await app.page.click('[data-testid="delete-account-submit"]');
    await app.page.waitForSelector('[data-testid="delete-account-done"]');
  }),
];
