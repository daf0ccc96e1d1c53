import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';

describe('the window and its services', () => {
  let app;
  before(async () => {
    app = await launchVelnor();
  });
  after(async () => app?.close());

  it('is titled Velnor, as is its document', async () => {
    const state = await app.call('test.window');
    assert.equal(state.title, 'Velnor');
    assert.equal(state.objectName, 'main');
    assert.equal(await app.page.title(), 'Velnor');
  });

  it('answers a bridge call with the package information', async () => {
    const info = await app.call('app.info');
    assert.deepEqual(info, {
      name: 'Velnor',
      version: '0.3.0',
      description: 'Velnor \u2014 Write the stories only you can tell',
    });
  });

  it('rejects an unknown method with a message', async () => {
    const message = await app.page.evaluate(() =>
      window.__velnor.call('no.such', {}).then(() => 'resolved', (e) => e.message),
    );
    assert.equal(message, 'Unknown method: no.such');
  });

  it('runs a confirmed action only on OK, and once', async () => {
    await app.call('test.scriptAnswers', { answers: [false, true] });
    const runs = await app.page.evaluate(async () => {
      let n = 0;
      await window.__velnor.confirmThen('Delete this story?', () => n++);
      const afterCancel = n;
      await window.__velnor.confirmThen('Delete this story?', () => n++);
      return [afterCancel, n];
    });
    assert.deepEqual(runs, [0, 1]);
  });

  it('hands a _blank mailto link to the system handler and ignores a plain link', async () => {
    const before = (await app.call('test.recorded')).filter((r) => r.kind === 'openInBrowser');
    await app.page.evaluate(() => {
      const add = (id, href, blank) => {
        const a = document.createElement('a');
        a.id = id;
        a.href = href;
        a.textContent = id;
        if (blank) a.target = '_blank';
        document.body.appendChild(a);
      };
      add('mail', 'mailto:writer@example.com', true);
      add('plain', 'https://example.com/elsewhere', false);
    });
    // The open-in-browser service takes the legal pages only.
    const refused = await app.page.evaluate(() =>
      window.__velnor.call('shell.openInBrowser', { url: 'https://example.com/x' }).then(() => 'opened', (e) => e.message),
    );
    assert.match(refused, /cannot be opened/);
    await app.page.click('#mail');
    await app.page.click('#plain');
    // The click's window reaches the host outside the bridge: wait for the record itself.
    const recordedOpens = async () => (await app.call('test.recorded')).filter((r) => r.kind === 'openInBrowser');
    for (const end = Date.now() + 10_000; (await recordedOpens()).length === before.length; ) {
      assert.ok(Date.now() < end, 'the clicked link reached the system handler');
      await new Promise((r) => setTimeout(r, 50));
    }
    await app.call('app.info');
    const opened = (await app.call('test.recorded')).filter((r) => r.kind === 'openInBrowser');
    assert.deepEqual(opened.slice(before.length).map((r) => r.text), ['mailto:writer@example.com']);
    assert.equal(await app.page.evaluate(() => location.href), 'velnor://app/index.html');
  });

  it('refuses files that were not picked in a dialog, and allows a picked one', async () => {
    const refused = await app.page.evaluate(() =>
      window.__velnor.call('fs.readFile', { path: '/etc/hostname' }).then(() => 'read', (e) => e.message),
    );
    assert.match(refused, /not granted/);
    const target = `${app.dataDir}/note.txt`;
    await app.call('test.scriptAnswers', { answers: [target] });
    assert.equal(await app.call('dialog.save', { defaultPath: 'note.txt' }), target);
    await app.call('fs.writeTextFile', { path: target, text: 'Chapter One' });
    assert.equal(Buffer.from(await app.call('fs.readFile', { path: target }), 'base64').toString(), 'Chapter One');
  });

  it('cannot be made smaller than 900 x 600', async () => {
    const state = await app.call('test.window', { width: 400, height: 300 });
    assert.equal(state.minWidth, 900);
    assert.equal(state.minHeight, 600);
    assert.ok(state.width >= 900 && state.height >= 600, `window is ${state.width}x${state.height}`);
    const grown = await app.call('test.window', { width: 1400, height: 900 });
    assert.deepEqual([grown.width, grown.height], [1400, 900]);
  });
});

describe('a start outside a test run', () => {
  let app;
  before(async () => {
    // The clock switch too: outside a test run it must change nothing.
    app = await launchVelnor({ env: { VELNOR_RECORD_SERVICES: '0', VELNOR_FAKE_CLOCK: 'now' } });
  });
  after(async () => app?.close());

  it('offers none of the test methods, only the product', async () => {
    const methods = ['test.scriptAnswers', 'test.recorded', 'test.window', 'test.holdWorkerOf', 'test.releaseWorkers', 'test.advanceClock', 'test.setSyncStatus', 'test.failFiles', 'test.rollingBackup'];
    const answers = await app.page.evaluate(
      (names) => Promise.all(names.map((m) => window.__velnor.call(m, {}).then(() => 'answered', (e) => e.message))),
      methods,
    );
    assert.deepEqual(answers, methods.map((m) => `Unknown method: ${m}`));
    assert.equal((await app.call('app.info')).name, 'Velnor');
  });
});
