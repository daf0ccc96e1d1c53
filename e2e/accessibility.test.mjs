// Every screen `make screenshots` shows (e2e/screens/*.mjs), audited with axe-core in the light,
// dark and sepia themes: no violation of impact "serious" or "critical".
//
// To keep the run short, the screens of one module that start the same way share one window:
// between two screens the library is emptied, the account signed out and the page loaded afresh,
// so each screen's setup finds the window as a new start would. A11Y_SCREENS=name[,name…] limits
// the run to the screens whose names contain one of them.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { audit } from './a11y-support.mjs';
import { launchVelnor } from './harness.mjs';
import { setTheme } from './screens/themes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const only = process.env.A11Y_SCREENS?.split(',').filter(Boolean);
const modules = readdirSync(path.join(here, 'screens')).filter((f) => f.endsWith('.mjs') && f !== 'themes.mjs');

/** Screens in runs that can share a window: same module, same start-up. */
async function screenGroups() {
  const groups = [];
  for (const file of modules) {
    const { screens = [] } = await import(pathToFileURL(path.join(here, 'screens', file)).href);
    const byLaunch = new Map();
    for (const screen of screens) {
      if (only && !only.some((part) => screen.name.includes(part))) continue;
      const key = screen.launch ?? 'plain';
      if (!byLaunch.has(key)) groups.push({ file, screens: [] }), byLaunch.set(key, groups.at(-1));
      byLaunch.get(key).screens.push(screen);
    }
  }
  return groups;
}

/** Puts the window back to a first start's state: no stories, signed out, light, page reloaded. */
async function freshStart(app) {
  // A screen may show a drag in progress, with the mouse button still held.
  await app.page.mouse.up().catch(() => undefined);
  await app.call('sync.signOut').catch(() => undefined);
  const snapshot = await app.call('library.snapshot');
  for (const story of snapshot.upsert?.stories ?? []) {
    if (!story.deleted_at) await app.call('library.deleteStory', { id: story.id });
  }
  await app.call('settings.update', { settings: { theme: 'light' } });
  await app.page.reload();
  await app.page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 30_000 });
}

for (const { file, screens } of await screenGroups()) {
  test(`the screens of ${file} (${screens.map((s) => s.name).join(', ')}) pass the audit in every theme`, { timeout: 300_000 }, async () => {
    const first = screens[0];
    const app = await launchVelnor(first.launch ? await first.launch() : undefined);
    const found = [];
    let step = 'launch';
    try {
      for (const [i, screen] of screens.entries()) {
        step = `setting up ${screen.name}`;
        const started = Date.now();
        if (i > 0) await freshStart(app);
        await screen.setup(app);
        const times = [`set up ${Date.now() - started} ms`];
        for (const theme of ['light', 'dark', 'sepia']) {
          step = `auditing ${screen.name} in ${theme}`;
          const at = Date.now();
          await setTheme(app, theme);
          for (const line of await audit(app, theme)) found.push(`${screen.name}: ${theme}: ${line}`);
          times.push(`${theme} ${Date.now() - at} ms`);
        }
        if (process.env.A11Y_TIMES) console.log(`[a11y] ${screen.name}: ${times.join(', ')}`);
      }
    } catch (error) {
      // What the window showed and printed, to find a failure that comes only now and then.
      const picture = path.join(tmpdir(), `velnor-a11y-failure-${process.pid}-${Date.now()}.png`);
      const shot = await app.page.screenshot({ path: picture }).then(() => picture, () => 'none');
      error.message += `\n(while ${step}; screenshot: ${shot})\n--- velnor output ---\n${app.logs.join('').slice(-4000)}`;
      throw error;
    } finally {
      await app.close();
      await first.teardown?.();
    }
    assert.deepEqual(found, []);
  });
}
