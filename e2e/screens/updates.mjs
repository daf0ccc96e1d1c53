// The update banners: an offer, a download under way (the installer held half-way), a failure.
import { heldInstaller, INSTALLER_PATH, MANIFEST_PATH, makeRelease, manifestFor, startReleaseServer, updateEnv } from '../update-support.mjs';

const banner = '[data-testid="update-banner"]';

function updateScreen(name, routes, setup) {
  let release;
  let server;
  return {
    name,
    async launch() {
      release = makeRelease();
      server = await startReleaseServer();
      Object.assign(server.routes, routes(server, release));
      return { env: updateEnv(server, release) };
    },
    async setup(app) {
      await setup(app);
    },
    async teardown() {
      await server.close();
      release.remove();
    },
  };
}

async function click(app, label) {
  await app.page.waitForSelector(`${banner} button`, { timeout: 30_000 });
  await app.page.evaluate((text) => {
    [...document.querySelectorAll('[data-testid="update-banner"] button')].find((b) => b.textContent.trim() === text).click();
  }, label);
}

export const screens = [
  updateScreen(
    'update-available',
    (server, release) => ({ [MANIFEST_PATH]: manifestFor(server, release.signature) }),
    (app) => app.page.waitForSelector(`${banner}[data-status="available"]`, { timeout: 30_000 }),
  ),
  updateScreen(
    'update-downloading',
    (server, release) => ({
      [MANIFEST_PATH]: manifestFor(server, release.signature),
      [INSTALLER_PATH]: heldInstaller(release.installer).route,
    }),
    async (app) => {
      await click(app, 'Install & restart');
      await app.page.waitForFunction(
        (sel) => /… [1-9]\d?%/.test(document.querySelector(sel)?.innerText ?? ''),
        { timeout: 30_000 },
        banner,
      );
    },
  ),
  updateScreen(
    'update-error',
    () => ({ [MANIFEST_PATH]: { body: '<html>not a manifest</html>' } }),
    (app) => app.page.waitForSelector(`${banner}[data-status="error"]`, { timeout: 30_000 }),
  ),
];
