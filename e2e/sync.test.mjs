// Sync and the account in the real window, against a small service on 127.0.0.1: the sign-in
// dialog's three views, a session that survives a restart (and a sign-out that does too), the
// stored tokens sealed, and a conflict shown and settled both ways.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { databaseFile, makeStory, query } from './editor-support.mjs';
import { launchVelnor } from './harness.mjs';
import { waitForText } from './library-support.mjs';
import { signIn, startFakeService, syncEnv, waitForStatus } from './sync-support.mjs';

const scratch = mkdtempSync(path.join(os.tmpdir(), 'velnor-sync-e2e-'));
const keyFile = path.join(scratch, 'keys', 'credential.key');
let service;

before(async () => {
  service = await startFakeService();
});
after(async () => {
  await service.close();
  rmSync(scratch, { recursive: true, force: true });
});

function launch(dataDir) {
  return launchVelnor({ dataDir, env: syncEnv(service, keyFile) });
}

describe('the sign-in dialog', () => {
  let app;
  before(async () => (app = await launch()));
  after(async () => app?.close());

  it('shows the service message when a sign-in is refused, and stores nothing', async () => {
    await signIn(app, 'ann@example.com', 'wrong');
    await waitForText(app, '[data-testid="sign-in-error"]', 'Invalid email or password');
    assert.equal(await app.page.$('[data-testid="sync-status"]'), null);
    assert.deepEqual(query(databaseFile(app), "SELECT value FROM settings WHERE key = 'sync_access_token';"), []);
  });

  it('registers without a display name and shows "Check your email"', async () => {
    await app.page.click('[data-testid="sign-in-switch"]');
    await app.page.waitForSelector('[data-testid="sign-in-terms"]');
    const submit = '[data-testid="sign-in-submit"]';
    assert.equal(await app.page.$eval(submit, (b) => b.disabled), true);
    await app.page.click('[data-testid="sign-in-terms"]');
    await app.page.click(submit);
    await app.page.waitForSelector('[data-testid="sign-in-registered"]');
    const sent = service.requests.filter((r) => r.path === '/auth/register').at(-1).body;
    assert.equal('display_name' in sent, false);
    assert.equal(sent.terms_version, '2026-05-24');
    assert.equal(sent.terms_accepted, true);
    await app.page.click('[data-testid="sign-in-registered"] button');
    await app.page.waitForSelector('[data-testid="sign-in-form"]');
    await app.page.keyboard.press('Escape');
  });

  it('takes six digits only in the verify view and signs in with the code', async () => {
    await app.page.click('[data-testid="sync-sign-in"]');
    const email = '[data-testid="sign-in-email"]';
    await app.page.waitForSelector(email);
    await app.page.click(email, { clickCount: 3 });
    await app.page.type(email, 'unverified@example.com');
    await app.page.type('[data-testid="sign-in-password"]', 'right');
    await app.page.keyboard.press('Enter');
    const code = '[data-testid="sign-in-code"]';
    await app.page.waitForSelector(code);
    await app.page.type(code, '12ab3 4');
    assert.equal(await app.page.$eval(code, (el) => el.value), '1234');
    assert.equal(await app.page.$eval('[data-testid="sign-in-verify-submit"]', (b) => b.disabled), true);
    await app.page.type(code, '56789');
    assert.equal(await app.page.$eval(code, (el) => el.value), '123456');
    await app.page.keyboard.press('Enter');
    await app.page.waitForSelector('[data-testid="sync-status"]');
    const verify = service.requests.filter((r) => r.path === '/auth/verify-email-code').at(-1);
    assert.equal(verify.headers.authorization, 'Bearer pending-1');
    await waitForStatus(app, 'synced');
  });
});

describe('a session across restarts', () => {
  const dataDir = path.join(scratch, 'restart');

  it('survives a restart, sealed at rest; a sign-out survives one too', async () => {
    let app = await launch(dataDir);
    await signIn(app);
    await waitForStatus(app, 'synced');
    const stored = query(databaseFile(app), "SELECT value FROM settings WHERE key IN ('sync_access_token', 'sync_refresh_token');");
    assert.equal(stored.length, 2);
    for (const { value } of stored) {
      assert.ok(value.startsWith('sealed1:'), value);
      assert.ok(!value.includes('access-1') && !value.includes('refresh-1'));
    }
    await app.close();

    app = await launch(dataDir);
    await waitForStatus(app, 'synced');
    assert.ok(app.logs.join('').includes('[session-restore] tokens refreshed and persisted'));
    assert.ok(!app.logs.join('').includes('access-1'));
    await app.page.click('[data-testid="sync-status"]');
    await app.page.click('[data-testid="sync-sign-out"]');
    await app.page.waitForSelector('[data-testid="sync-sign-in"]');
    await app.close();

    app = await launch(dataDir);
    try {
      await app.page.waitForSelector('[data-testid="sync-sign-in"]');
      assert.ok(app.logs.join('').includes('[session-restore] one or more stored values is empty'));
    } finally {
      await app.close();
    }
  });
});

describe('conflicts', () => {
  let app;
  before(async () => {
    app = await launch();
    await signIn(app, 'conflict@example.com');
    await waitForStatus(app, 'synced');
  });
  after(async () => app?.close());

  for (const [choice, winner] of [
    ['conflict-keep-cloud', 'cloud'],
    ['conflict-keep-local', 'local'],
  ]) {
    it(`is shown in the window and settled keeping the ${winner} version`, async () => {
      const { sceneIds } = await makeStory(app, { title: `Tide ${winner}`, scenes: [{ title: 'Dock', content: '<p>first</p>' }] });
      const id = sceneIds[0];
      await app.call('sync.syncNow');
      await waitFor(() => service.rows.has(id) && service.rows.get(id).data.content === '<p>first</p>');
      await waitForStatus(app, 'synced');
      // Another device changes the scene; this one does too.
      const row = service.rows.get(id);
      service.store('scenes', id, { ...row.data, content: '<p>cloud text</p>', updated_at: '2099-01-01T00:00:00.000Z' });
      await app.call('library.updateScene', { id, fields: { content: '<p>local <b>text</b></p>' } });
      await app.call('sync.syncNow');

      await app.page.waitForSelector('[data-testid="conflict-dialog"]', { timeout: 20_000 });
      await waitForText(app, '[data-testid="conflict-title"]', 'Sync Conflict');
      await waitForText(app, '[data-testid="conflict-local"] p', 'local text');
      await waitForText(app, '[data-testid="conflict-cloud"] p', 'cloud text');
      await waitForStatus(app, 'conflict');
      await app.page.keyboard.press('Escape');
      await app.page.mouse.click(5, 5);
      assert.ok(await app.page.$('[data-testid="conflict-dialog"]'), 'the dialog cannot be dismissed');

      await app.page.click(`[data-testid="${choice}"]`);
      await app.page.waitForSelector('[data-testid="conflict-dialog"]', { hidden: true });
      const [stored] = query(databaseFile(app), 'SELECT content, sync_status FROM scenes WHERE id = :id;', { id });
      assert.equal(stored.sync_status, 'synced');
      const expected = winner === 'cloud' ? '<p>cloud text</p>' : '<p>local <b>text</b></p>';
      assert.equal(stored.content, expected);
      assert.equal(service.rows.get(id).data.content, expected);
    });
  }
});

async function waitFor(check, timeout = 15_000) {
  const deadline = Date.now() + timeout;
  while (!check()) {
    if (Date.now() > deadline) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 50));
  }
}
