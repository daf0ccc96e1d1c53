import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { makeStory, openScene, openStory } from './editor-support.mjs';
import {
  INSTALLER_PATH,
  MANIFEST_PATH,
  heldInstaller,
  makeRelease,
  manifestFor,
  startReleaseServer,
  updateEnv,
} from './update-support.mjs';

const banner = '[data-testid="update-banner"]';

async function bannerText(app, status) {
  await app.page.waitForSelector(`${banner}[data-status="${status}"]`, { timeout: 30_000 });
  return app.page.$eval(banner, (el) => el.innerText.replace(/\s+/g, ' ').trim());
}

async function clickButton(app, label) {
  await app.page.evaluate((text) => {
    const button = [...document.querySelectorAll('[data-testid="update-banner"] button')].find(
      (b) => b.textContent.trim() === text,
    );
    button.click();
  }, label);
}

function waitForLog(app, line) {
  return new Promise((resolve, reject) => {
    const poll = setInterval(() => {
      if (app.logs.join('').includes(line)) {
        clearInterval(poll);
        resolve();
      }
    }, 50);
    app.exited.then(() => {
      clearInterval(poll);
      if (app.logs.join('').includes(line)) resolve();
      else reject(new Error(`velnor ended without logging "${line}"`));
    });
  });
}

describe('updates in the real window', () => {
  let release;
  let server;
  before(async () => {
    release = makeRelease();
    server = await startReleaseServer();
  });
  after(async () => {
    await server?.close();
    release?.remove();
  });

  it('shows no banner when the manifest offers the running version', async () => {
    server.routes[MANIFEST_PATH] = manifestFor(server, release.signature, '0.3.0');
    const app = await launchVelnor({ env: updateEnv(server, release) });
    try {
      await waitForLog(app, '[updater] check result: no update');
      assert.equal(await app.page.$(banner), null);
    } finally {
      await app.close();
    }
  });

  it('stays up when the manifest is nested 100,000 deep, and says the manifest is refused', async () => {
    const deep = '{"a":'.repeat(100_000) + '1' + '}'.repeat(99_999) + ',"b":2}';
    server.routes[MANIFEST_PATH] = { body: deep };
    const app = await launchVelnor({ env: updateEnv(server, release) });
    try {
      await waitForLog(app, '[updater] check failed: The release manifest is nested deeper than 128 levels');
      // The window answers after the check, so the process survived it.
      assert.equal((await app.call('app.info')).name, 'Velnor');
      assert.equal(app.child.exitCode, null);
    } finally {
      await app.close();
    }
  });

  it('offers a newer version, shows the download, hands over the verified installer and restarts', async () => {
    const held = heldInstaller(release.installer);
    server.routes[MANIFEST_PATH] = manifestFor(server, release.signature);
    server.routes[INSTALLER_PATH] = held.route;
    const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-update-'));
    const app = await launchVelnor({ dataDir, env: updateEnv(server, release) });
    try {
      assert.equal(await bannerText(app, 'available'), 'Velnor 0.3.1 is available Install & restart ✕');
      await clickButton(app, 'Install & restart');
      await app.page.waitForFunction(
        (sel) => /Downloading update… ([1-9]\d?)%/.test(document.querySelector(sel)?.innerText ?? ''),
        { timeout: 30_000 },
        banner,
      );
      assert.match(await bannerText(app, 'downloading'), /^Downloading update… \d+%$/);
      held.release();
      // The recorded restart closes the window, which ends the program.
      await waitForLog(app, '[updater] installer handed over for 0.3.1');
      await app.exited;
      const log = app.logs.join('');
      const installed = path.join(dataDir, 'updates', 'velnor_0.3.1_update.deb');
      assert.ok(log.includes(`[updater] recorded the installer's start: ${installed}`), log);
      assert.deepEqual(readFileSync(installed), release.installer);
      assert.deepEqual(readdirSync(path.join(dataDir, 'updates')), ['velnor_0.3.1_update.deb']);
    } finally {
      await app.close();
      rmSync(dataDir, { recursive: true, force: true });
    }
  });

  it('lays a banner over no control: the story view, its status row and focus mode\'s "Exit Focus"', async () => {
    server.routes[MANIFEST_PATH] = { body: '<html>not a manifest</html>' };
    const app = await launchVelnor({ env: updateEnv(server, release) });
    try {
      const { sceneIds } = await makeStory(app, { title: 'Under the Banner', scenes: [{ title: 'One', content: '<p>Some words.</p>' }] });
      await openStory(app, 'Under the Banner');
      await openScene(app, sceneIds[0]);
      await bannerText(app, 'error');
      // Every control whose box meets the banner's, the banner's own left out.
      const covered = () =>
        app.page.evaluate((sel) => {
          const b = document.querySelector(sel).getBoundingClientRect();
          return [...document.querySelectorAll('button, a[href], input, select, textarea, [role="tab"], [contenteditable="true"]')]
            .filter((el) => !el.closest(sel) && el.getClientRects().length > 0)
            .filter((el) => {
              const r = el.getBoundingClientRect();
              return r.width > 0 && r.left < b.right && r.right > b.left && r.top < b.bottom && r.bottom > b.top;
            })
            .map((el) => el.getAttribute('title') ?? el.getAttribute('aria-label') ?? el.textContent.trim().slice(0, 30));
        }, banner);
      assert.deepEqual(await covered(), []);
      await app.page.keyboard.press('F11');
      await app.page.waitForSelector('[data-testid="scene-editor"][data-focus-mode]');
      await app.page.waitForSelector('[title="Exit focus mode (F11)"]');
      assert.deepEqual(await covered(), []);
    } finally {
      await app.close();
    }
  });

  it('shows the error banner for a broken manifest, and refuses an installer signed by another key', async () => {
    server.routes[MANIFEST_PATH] = { body: '<html>not a manifest</html>' };
    server.routes[INSTALLER_PATH] = { body: release.installer, type: 'application/octet-stream' };
    const app = await launchVelnor({ env: updateEnv(server, release) });
    try {
      assert.equal(await bannerText(app, 'error'), 'Update check failed Update check failed Retry ✕');
      await waitForLog(app, '[updater] check failed: The release manifest is not JSON');

      server.routes[MANIFEST_PATH] = manifestFor(server, release.strangerSignature);
      await clickButton(app, 'Retry');
      assert.equal(await bannerText(app, 'available'), 'Velnor 0.3.1 is available Install & restart ✕');
      await clickButton(app, 'Install & restart');
      assert.equal(await bannerText(app, 'error'), 'Update check failed Update failed Retry ✕');
      await waitForLog(app, '[updater] download and install failed: The installer was signed with another key');

      const recorded = await app.call('test.recorded');
      assert.deepEqual(recorded.filter((r) => r.kind === 'installUpdate' || r.kind === 'restart'), []);
      const folder = path.join(app.dataDir, 'updates');
      assert.deepEqual(existsSync(folder) ? readdirSync(folder) : [], []);

      await clickButton(app, '✕');
      await app.page.waitForSelector(banner, { hidden: true });
    } finally {
      await app.close();
    }
  });
});
