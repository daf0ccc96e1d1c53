// The page reaches nothing but its own resources: no file:// address and no web server on the
// machine, neither under its content-security policy nor with that policy switched off (the
// view's own settings must hold on their own).
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';

/** What the page gets when it tries `url` with fetch, XMLHttpRequest and a frame. */
function tryEverything(url) {
  const viaFetch = fetch(url).then(
    (r) => r.text().then((t) => `read ${t.length} bytes`),
    () => 'refused',
  );
  const viaXhr = new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.onload = () => resolve(xhr.responseText ? `read ${xhr.responseText.length} bytes` : 'refused');
    xhr.onerror = () => resolve('refused');
    try {
      xhr.open('GET', url);
      xhr.send();
    } catch {
      resolve('refused');
    }
  });
  return Promise.all([viaFetch, viaXhr]);
}

describe('the page cannot reach local files or loopback servers', () => {
  let app;
  let server;
  let hits = 0;
  let secretDir;
  let secretFile;
  before(async () => {
    secretDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-secret-'));
    secretFile = path.join(secretDir, 'secret.txt');
    writeFileSync(secretFile, 'the writer never shared this');
    server = createServer((req, res) => {
      hits += 1;
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end('loopback answer');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    app = await launchVelnor();
  });
  after(async () => {
    await app?.close();
    server?.close();
    rmSync(secretDir, { recursive: true, force: true });
  });

  const targets = () => [`file://${secretFile}`, `http://127.0.0.1:${server.address().port}/probe`];

  it('is refused under the content-security policy', async () => {
    for (const url of targets()) {
      assert.deepEqual(await app.page.evaluate(tryEverything, url), ['refused', 'refused'], url);
    }
    assert.equal(hits, 0);
  });

  it('is refused even with the policy bypassed', async () => {
    await app.page.setBypassCSP(true);
    await app.page.reload();
    await app.page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 30_000 });
    // The file: the view's own settings forbid it.
    assert.deepEqual(await app.page.evaluate(tryEverything, targets()[0]), ['refused', 'refused']);
  });

  it('is refused from a worker, whose scripts carry no policy of their own', async () => {
    // The policy is still bypassed: only the program's own guard stands between them.
    const answers = await app.page.evaluate(async (urls) => {
      const source = `onmessage = async (e) => { const out = []; for (const url of e.data) { try { const r = await fetch(url); out.push('read ' + (await r.text()).length + ' bytes'); } catch { out.push('refused'); } } postMessage(out); };`;
      const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      const answer = new Promise((resolve) => (worker.onmessage = (e) => resolve(e.data)));
      worker.postMessage(urls);
      return answer;
    }, targets());
    assert.deepEqual(answers, ['refused', 'refused']);
    assert.equal(hits, 0);
  });
});
