// The account the writer controls, in the real window against the real velnor-sync-server:
// a forgotten password reset with the mailed code, a change of password, signing out
// everywhere, and deleting the account (the library stays, sign-in is refused afterwards).
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { databaseFile, query } from './editor-support.mjs';
import { launchVelnor } from './harness.mjs';
import { waitForText } from './library-support.mjs';
import { signIn, startRealService, syncEnv, waitForStatus, waitUntil } from './sync-support.mjs';

const scratch = mkdtempSync(path.join(os.tmpdir(), 'velnor-account-e2e-'));
const keyFile = path.join(scratch, 'keys', 'credential.key');
const PASSWORD = 'correct horse battery';
let service;
let app;

before(async () => {
  service = await startRealService();
  app = await launchVelnor({ env: syncEnv(service, keyFile) });
});
after(async () => {
  await app?.close();
  await service.close();
  rmSync(scratch, { recursive: true, force: true });
});

const codesFor = (email) => [...service.log.matchAll(new RegExp(`code for ${email.replace(/[.+]/g, '\\$&')}: (\\d{6})`, 'g'))].map((m) => m[1]);
const signsIn = (email, password) => service.api('POST', '/auth/login', { email, password });
const refused = (promise) => assert.rejects(promise, /Invalid email or password/);

async function menu(item) {
  await app.page.click('[data-testid="sync-status"]');
  await app.page.click(`[data-testid="${item}"]`);
}
async function signInHere(email, password) {
  await signIn(app, email, password);
  await waitForStatus(app, 'synced');
}

describe('the account', () => {
  let laterSession;
  it('resets a forgotten password with the mailed code and signs this device in', async () => {
    const email = 'forgot@example.com';
    const earlier = await service.signUp(email, PASSWORD);
    await app.page.click('[data-testid="sync-sign-in"]');
    await app.page.click('[data-testid="sign-in-forgot"]');
    await app.page.waitForSelector('[data-testid="reset-email"]');
    await app.page.type('[data-testid="reset-email"]', email);
    const mailed = codesFor(email).length;
    await app.page.click('[data-testid="reset-send"]');
    await app.page.waitForSelector('[data-testid="reset-code"]');
    await waitUntil(() => codesFor(email).length > mailed);
    const code = codesFor(email).at(-1);
    await app.page.type('[data-testid="reset-code"]', code);
    await app.page.type('[data-testid="reset-password"]', 'a new password');
    await app.page.type('[data-testid="reset-repeat"]', 'a new password');
    await app.page.click('[data-testid="reset-submit"]');
    await waitForStatus(app, 'synced');
    await assert.rejects(service.api('GET', '/auth/me', undefined, earlier.access_token), /invalid or has expired/);
    assert.ok(await signsIn(email, 'a new password'));
    await refused(signsIn(email, PASSWORD));
    await menu('sync-sign-out');
    await app.page.waitForSelector('[data-testid="sync-sign-in"]');
  });

  it('changes the password: the old one is refused, the new one works, other sessions end', async () => {
    const email = 'change@example.com';
    await service.signUp(email, PASSWORD);
    const elsewhere = await signsIn(email, PASSWORD);
    await signInHere(email, PASSWORD);
    await menu('sync-change-password');
    await app.page.waitForSelector('[data-testid="change-password-current"]');
    await app.page.type('[data-testid="change-password-current"]', 'not my password');
    await app.page.type('[data-testid="change-password-new"]', 'brand new one');
    await app.page.type('[data-testid="change-password-repeat"]', 'brand new one');
    await app.page.click('[data-testid="change-password-submit"]');
    await waitForText(app, '[data-testid="change-password-error"]', 'The current password is not correct');
    await app.page.click('[data-testid="change-password-current"]', { clickCount: 3 });
    await app.page.type('[data-testid="change-password-current"]', PASSWORD);
    await app.page.click('[data-testid="change-password-submit"]');
    await app.page.waitForSelector('[data-testid="change-password-done"]');
    await app.page.keyboard.press('Escape');
    laterSession = await signsIn(email, 'brand new one');
    await refused(signsIn(email, PASSWORD));
    await assert.rejects(service.api('GET', '/auth/me', undefined, elsewhere.access_token), /invalid or has expired/);
    await app.call('sync.syncNow');
    await waitForStatus(app, 'synced'); // this device stays signed in
  });

  it('signs out everywhere, this device too', async () => {
    const elsewhere = laterSession; // taken before the refused sign-in, which slows the next one
    assert.ok(await service.api('GET', '/auth/me', undefined, elsewhere.access_token));
    await menu('sync-sign-out-everywhere');
    await app.page.waitForSelector('[data-testid="sync-sign-in"]');
    await assert.rejects(service.api('GET', '/auth/me', undefined, elsewhere.access_token), /invalid or has expired/);
  });

  it('deletes the account after the address is typed, keeps the library and refuses sign-in', async () => {
    const email = 'leaving@example.com';
    await service.signUp(email, PASSWORD);
    const story = await app.call('library.createStory', { title: 'Harbour' });
    await signInHere(email, PASSWORD);
    await menu('sync-delete-account');
    const submit = '[data-testid="delete-account-submit"]';
    await app.page.waitForSelector('[data-testid="delete-account-email"]');
    await app.page.type('[data-testid="delete-account-email"]', 'leaving@example.co');
    assert.equal(await app.page.$eval(submit, (b) => b.disabled), true);
    await app.page.type('[data-testid="delete-account-email"]', 'm');
    assert.equal(await app.page.$eval(submit, (b) => b.disabled), false);
    await app.page.click(submit);
    await waitForText(app, '[data-testid="delete-account-done-text"]', 'Your account was deleted. The library on this device is kept.');
    await app.page.waitForSelector('[data-testid="sync-sign-in"]');
    await app.page.click('[data-testid="delete-account-ok"]');
    // Kept, and waiting to go to whichever account comes next.
    assert.deepEqual(query(databaseFile(app), 'SELECT title, sync_status FROM stories WHERE id = :id;', { id: story.id }), [{ title: 'Harbour', sync_status: 'pending_push' }]);
    await refused(signsIn(email, PASSWORD));
  });
});
