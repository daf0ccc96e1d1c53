// `make screenshots`: photographs every screen listed in e2e/screens/*.mjs in the light, dark and
// sepia themes, into build/screens/<name>-<theme>.png.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchVelnor, screenshot } from './harness.mjs';
import { setTheme } from './screens/themes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = path.resolve(here, '..', process.env.BUILD ?? 'build', 'screens');
const only = process.argv[2];

const modules = readdirSync(path.join(here, 'screens')).filter((f) => f.endsWith('.mjs') && f !== 'themes.mjs');
let failures = 0;
for (const file of modules) {
  const { screens = [] } = await import(pathToFileURL(path.join(here, 'screens', file)).href);
  for (const screen of screens) {
    if (only && !screen.name.includes(only)) continue;
    // A screen may bring its own start-up (a service to talk to, an update server) and tidy it away afterwards.
    const app = await launchVelnor(screen.launch ? await screen.launch() : undefined);
    try {
      await screen.setup(app);
      for (const theme of ['light', 'dark', 'sepia']) {
        await setTheme(app, theme);
        const file = await screenshot(app, path.join(outDir, `${screen.name}-${theme}.png`));
        console.log(`[screenshots] ${path.relative(process.cwd(), file)}`);
      }
    } catch (error) {
      failures++;
      console.error(`[screenshots] ${screen.name} failed: ${error.message}`);
    } finally {
      await app.close();
      await screen.teardown?.();
    }
  }
}
process.exit(failures ? 1 : 0);
