// Sync and the account in the real window, against the real velnor-sync-server on 127.0.0.1:
// the sign-in dialog's three views, a session that survives a restart (and a sign-out that does
// too), the stored tokens sealed, a conflict with another device shown, put off and settled both
// ways, and "Keep both" between two windows of one account.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { databaseFile, makeStory, openStory, query } from './editor-support.mjs';
import { launchVelnor } from './harness.mjs';
import { waitForText } from './library-support.mjs';
import { editElsewhere, makeConflict, serviceRows, signIn, startRealService, syncEnv, runCycle, waitForStatus, waitUntil } from './sync-support.mjs';

const scratch = mkdtempSync(path.join(os.tmpdir(), 'velnor-sync-e2e-'));
const keyFile = path.join(scratch, 'keys', 'credential.key');
const PASSWORD = 'correct horse battery';
let service;

before(async () => {
  service = await startRealService();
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
    await signIn(app, 'nobody@example.com', PASSWORD);
    await waitForText(app, '[data-testid="sign-in-error"]', 'Invalid email or password');
    assert.equal(await app.page.$('[data-testid="sync-status"]'), null);
    assert.deepEqual(query(databaseFile(app), "SELECT value FROM settings WHERE key = 'sync_access_token';"), []);
  });

  it('registers without a display name and shows "Check your email"', async () => {
    await app.page.click('[data-testid="sign-in-switch"]');
    await app.page.waitForSelector('[data-testid="sign-in-terms"]');
    const submit = '[data-testid="sign-in-submit"]';
    await app.page.click('[data-testid="sign-in-email"]', { clickCount: 3 });
    await app.page.type('[data-testid="sign-in-email"]', 'new@example.com');
    assert.equal(await app.page.$eval(submit, (b) => b.disabled), true);
    await app.page.click('[data-testid="sign-in-terms"]');
    await app.page.click(submit);
    await app.page.waitForSelector('[data-testid="sign-in-registered"]');
    await app.page.click('[data-testid="sign-in-registered"] button');
    await app.page.waitForSelector('[data-testid="sign-in-form"]');
    await app.page.keyboard.press('Escape');
  });

  it('takes six digits only in the verify view and signs in with the mailed code', async () => {
    await app.page.click('[data-testid="sync-sign-in"]');
    const email = '[data-testid="sign-in-email"]';
    await app.page.waitForSelector(email);
    await app.page.click(email, { clickCount: 3 });
    await app.page.type(email, 'new@example.com');
    await app.page.type('[data-testid="sign-in-password"]', PASSWORD);
    await app.page.keyboard.press('Enter');
    const field = '[data-testid="sign-in-code"]';
    await app.page.waitForSelector(field);
    const code = await service.codeFor('new@example.com');
    await app.page.type(field, `${code.slice(0, 2)}ab${code[2]} ${code[3]}`);
    assert.equal(await app.page.$eval(field, (el) => el.value), code.slice(0, 4));
    assert.equal(await app.page.$eval('[data-testid="sign-in-verify-submit"]', (b) => b.disabled), true);
    await app.page.type(field, `${code.slice(4)}789`);
    assert.equal(await app.page.$eval(field, (el) => el.value), code);
    await app.page.keyboard.press('Enter');
    await waitForStatus(app, 'synced');
    // Registered as typed: no display name, the terms version the dialog showed.
    const [{ value }] = query(databaseFile(app), "SELECT value FROM settings WHERE key = 'sync_user';");
    const user = JSON.parse(value);
    assert.equal(user.email, 'new@example.com');
    assert.equal(user.email_verified, true);
    assert.equal(user.display_name, null);
  });
});

describe('a session across restarts', () => {
  const dataDir = path.join(scratch, 'restart');

  it('survives a restart, sealed at rest; a sign-out survives one too', async () => {
    await service.signUp('restart@example.com', PASSWORD);
    let app = await launch(dataDir);
    await signIn(app, 'restart@example.com', PASSWORD);
    await waitForStatus(app, 'synced');
    const stored = query(databaseFile(app), "SELECT value FROM settings WHERE key IN ('sync_access_token', 'sync_refresh_token');");
    assert.equal(stored.length, 2);
    for (const { value } of stored) assert.ok(value.startsWith('sealed1:'), value);
    await app.close();

    app = await launch(dataDir);
    await waitForStatus(app, 'synced');
    const logs = app.logs.join('');
    assert.ok(logs.includes('[session-restore] tokens refreshed and persisted'));
    assert.ok(!logs.includes(PASSWORD) && !logs.includes('Bearer '));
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

describe('a conflict with another device', () => {
  let app;
  let other;
  before(async () => {
    other = await service.signUp('conflict@example.com', PASSWORD);
    app = await launch();
    await signIn(app, 'conflict@example.com', PASSWORD);
    await waitForStatus(app, 'synced');
  });
  after(async () => app?.close());

  for (const [choice, winner] of [
    ['conflict-keep-cloud', 'cloud'],
    ['conflict-keep-local', 'local'],
  ]) {
    it(`is shown in the window and settled keeping the ${winner} version, here and on the service`, async () => {
      const { sceneIds } = await makeStory(app, { title: `Tide ${winner}`, scenes: [{ title: 'Dock', content: '<p>first</p>' }] });
      const id = sceneIds[0];
      const mine = '<p>local <b>text</b></p>';
      const theirs = '<p>cloud text</p>';
      await makeConflict(app, service, other.access_token, id, { mine, theirs });
      await waitForText(app, '[data-testid="conflict-title"]', 'Sync Conflict');
      await waitForText(app, '[data-testid="conflict-names"]', `The scene Dock in chapter Chapter One of Tide ${winner} was edited on two devices. Choose which version to keep.`);
      await waitForText(app, '[data-testid="conflict-local"] p', 'local text');
      await waitForText(app, '[data-testid="conflict-cloud"] p', 'cloud text');
      await waitForStatus(app, 'conflict');
      // Put off, the conflict waits in the sync control, which brings it back.
      await app.page.keyboard.press('Escape');
      await app.page.waitForSelector('[data-testid="conflict-dialog"]', { hidden: true });
      await waitForText(app, '[data-testid="sync-conflicts"]', '1 conflict waits');
      await app.page.click('[data-testid="sync-conflicts"]');
      await app.page.waitForSelector('[data-testid="conflict-dialog"]');

      await app.page.click(`[data-testid="${choice}"]`);
      await app.page.waitForSelector('[data-testid="conflict-dialog"]', { hidden: true });
      const expected = winner === 'cloud' ? theirs : mine;
      const local = () => query(databaseFile(app), 'SELECT content, sync_status, server_updated_at FROM scenes WHERE id = :id;', { id })[0];
      assert.equal(local().content, expected);
      assert.equal(local().sync_status, 'synced');
      const held = (await serviceRows(service, other.access_token)).get(id);
      assert.equal(held.data.content, expected);
      // The side not chosen stays in the scene's version history, named.
      const kept = query(databaseFile(app), 'SELECT name, content FROM scene_versions WHERE scene_id = :id AND name IS NOT NULL;', { id });
      assert.equal(kept.length, 1);
      assert.equal(kept[0].content, winner === 'cloud' ? mine : theirs);
      const who = winner === 'cloud' ? "This device's version" : "Other device's version";
      assert.match(kept[0].name, new RegExp(`^${who}, \\d{1,2} [A-Z][a-z]+ \\d{4}, \\d{2}:\\d{2}$`));

      // The next cycle finds nothing left to settle and leaves both sides as they are.
      await runCycle(app);
      await waitForStatus(app, 'synced');
      assert.equal(local().content, expected);
      assert.equal(local().server_updated_at, (await serviceRows(service, other.access_token)).get(id).updated_at);
      assert.equal((await serviceRows(service, other.access_token)).get(id).data.content, expected);
    });
  }

  it('keeps both versions of a story it settled in the archive the bridge lists', async () => {
    const story = await app.call('library.createStory', { title: 'Harbour' });
    await waitUntil(async () => {
      await runCycle(app);
      return query(databaseFile(app), 'SELECT sync_status FROM stories WHERE id = :id;', { id: story.id })[0]?.sync_status === 'synced';
    });
    await editElsewhere(service, other.access_token, story.id, { title: 'Harbour, cloud' });
    await app.call('library.updateStory', { id: story.id, fields: { title: 'Harbour, here' } });
    await app.call('sync.syncNow');
    await app.page.waitForSelector('[data-testid="conflict-dialog"]', { timeout: 20_000 });
    await app.page.click('[data-testid="conflict-keep-local"]');
    await app.page.waitForSelector('[data-testid="conflict-dialog"]', { hidden: true });

    const listed = await app.call('sync.conflictArchive');
    assert.deepEqual(
      listed.map(({ kind, recordId, title }) => ({ kind, recordId, title })),
      [{ kind: 'story', recordId: story.id, title: 'Harbour, here' }],
    );
    const entry = await app.call('sync.conflictArchiveEntry', { id: listed[0].id });
    assert.equal(entry.localVersion.title, 'Harbour, here');
    assert.equal(entry.cloudVersion.title, 'Harbour, cloud');
    assert.equal((await serviceRows(service, other.access_token)).get(story.id).data.title, 'Harbour, here');
  });
});

describe('"Keep both" in two windows', () => {
  const sceneRows = (app, storyId) =>
    query(databaseFile(app), 'SELECT title, content FROM scenes WHERE story_id = :storyId AND deleted_at IS NULL ORDER BY position;', { storyId });
  let a;
  let b;
  before(async () => {
    await service.signUp('both@example.com', PASSWORD);
    [a, b] = await Promise.all([launch(), launch()]);
    for (const app of [a, b]) {
      await signIn(app, 'both@example.com', PASSWORD);
      await waitForStatus(app, 'synced');
    }
  });
  after(async () => Promise.all([a?.close(), b?.close()]));

  it('offers a scene conflict over the open story, with titles and full texts, and keeps both in order on both devices', async () => {
    const long = Array.from({ length: 300 }, (_, i) => `word${i}`).join(' ');
    const { storyId, sceneIds } = await makeStory(a, {
      title: 'Harbour',
      scenes: [{ title: 'Dock', content: '<p>dock</p>' }, { title: 'Pier', content: '<p>pier</p>' }, { title: 'Quay', content: '<p>quay</p>' }],
    });
    const pier = sceneIds[1];
    const synced = (app) => query(databaseFile(app), 'SELECT sync_status FROM scenes WHERE id = :id;', { id: pier })[0]?.sync_status === 'synced';
    await waitUntil(async () => (await runCycle(a), synced(a)), 60_000);
    await waitUntil(async () => (await runCycle(b), synced(b)), 60_000);
    await openStory(b, 'Harbour');

    await a.call('library.updateScene', { id: pier, fields: { content: `<p>The lamp was burning.</p><p>${long}</p>` } });
    await runCycle(a);
    await b.call('library.updateScene', { id: pier, fields: { content: `<p>The lamp had gone out.</p><p>${long}</p>` } });
    await b.call('sync.syncNow');
    await b.page.waitForSelector('[data-testid="conflict-dialog"]', { timeout: 30_000 });
    assert.ok(await b.page.$('[data-testid="scene-editor"]'), 'offered over the open story');
    await waitForText(b, '[data-testid="conflict-names"]', 'The scene Pier in chapter Chapter One of Harbour was edited on two devices. Choose which version to keep.');
    const text = (side) => b.page.$eval(`[data-testid="conflict-${side}-text"]`, (el) => el.textContent);
    assert.ok((await text('local')).endsWith(long) && (await text('cloud')).endsWith(long), 'both versions in full');
    const marked = (side) => b.page.$$eval(`[data-testid="conflict-${side}-text"] mark`, (marks) => marks.map((m) => m.textContent));
    assert.deepEqual([await marked('local'), await marked('cloud')], [['had gone out.'], ['was burning.']]);

    await b.page.click('[data-testid="conflict-keep-both"]');
    await b.page.waitForSelector('[data-testid="conflict-dialog"]', { hidden: true });
    const expected = [
      { title: 'Dock', content: '<p>dock</p>' },
      { title: 'Pier', content: `<p>The lamp had gone out.</p><p>${long}</p>` },
      { title: 'Pier (other device)', content: `<p>The lamp was burning.</p><p>${long}</p>` },
      { title: 'Quay', content: '<p>quay</p>' },
    ];
    assert.deepEqual(sceneRows(b, storyId), expected);
    await runCycle(b);
    await waitUntil(async () => (await runCycle(a), JSON.stringify(sceneRows(a, storyId)) === JSON.stringify(expected)), 60_000);
  });
});

describe('a service that asks for a newer version', () => {
  let strict;
  let app;
  before(async () => {
    strict = await startRealService(['--min-client-version', '99.0.0']);
  });
  after(async () => {
    await app?.close();
    await strict?.close();
  });

  it('says "Update Velnor to keep syncing" where sync errors show, and keeps every row pending', async () => {
    const user = await strict.signUp('older@example.com', PASSWORD);
    app = await launchVelnor({ env: syncEnv(strict, keyFile) });
    const { storyId } = await makeStory(app, { title: 'Kept here', scenes: [{ title: 'Dock', content: '<p>mine</p>' }] });
    await signIn(app, 'older@example.com', PASSWORD);
    await waitForStatus(app, 'update_required');
    await waitForText(app, '[data-testid="sync-status"]', 'Update Velnor to keep syncing');
    const rows = query(databaseFile(app), 'SELECT sync_status FROM stories WHERE id = :id;', { id: storyId });
    assert.deepEqual(rows.map((r) => r.sync_status), ['pending_push']);
    assert.equal((await serviceRows(strict, user.access_token)).size, 0);
  });
});
