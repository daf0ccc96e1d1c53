// The settings panel scrolled to its "Manuscript" group, filled in.
import { clickTitled } from '../library-support.mjs';

export const screens = [
  {
    name: 'settings-manuscript',
    async setup(app) {
      await app.page.waitForSelector('[data-testid="library-sidebar"]');
      await clickTitled(app, 'Settings');
      await app.page.waitForSelector('[data-testid="settings-manuscript"]');
      await app.page.type('#setting-author', 'A. J. Winter');
      await app.page.type('#setting-legal-name', 'Ada Jane Winterbourne');
      await app.page.type('#setting-address', '14 Harbour Row');
      await app.page.keyboard.press('Enter');
      await app.page.type('#setting-address', 'Portsmouth PO1 3LT');
      await app.page.type('#setting-email', 'ada@example.org');
      await app.page.type('#setting-phone', '+44 23 9200 0000');
      await app.page.$eval('[data-testid="settings-manuscript"]', (el) => el.scrollIntoView({ block: 'end' }));
      await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    },
  },
];
