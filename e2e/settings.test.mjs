// The settings panel in the real window: every control writes its preference at once.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import { databaseFile, query, waitForRows } from './editor-support.mjs';
import { clickButton, clickTitled, waitForText } from './library-support.mjs';

const PANEL = '[data-testid="settings-panel"]';

async function stored(app) {
  return (await app.call('settings.snapshot')).set;
}

/** Waits until the stored preference `key` equals `value`. */
async function waitStored(app, key, value) {
  await app.page.waitForFunction(
    (k, v) => window.__velnor.call('settings.snapshot').then((s) => JSON.stringify(s.set[k]) === JSON.stringify(v)),
    { timeout: 5000 },
    key,
    value,
  );
}

/** Focuses a slider and presses `key` `times` times, waiting for its label after each step. */
async function slide(app, id, key, times, labelAfter) {
  await app.page.focus(`#${id}`);
  for (let i = 0; i < times; i++) {
    await app.page.keyboard.press(key);
    if (labelAfter) await waitForText(app, `${PANEL} label[for="${id}"]`, labelAfter(i + 1));
  }
}

describe('the settings panel', () => {
  let app;
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
    await clickTitled(app, 'Settings');
    await app.page.waitForSelector(PANEL);
  });
  after(async () => app?.close());

  it('shows the defaults', async () => {
    const labels = await app.page.$$eval(`${PANEL} label`, (els) => els.map((el) => el.textContent));
    assert.deepEqual(labels, [
      'Theme',
      'Editor font',
      'Font size — 18px',
      'Line spacing — 1.7',
      'Editor width',
      'Daily word goal',
      'Auto-save delay — 800ms',
      'Author name (used in exports)',
      'Check spelling',
      'Personal dictionary (this device)',
      'Check grammar and style',
      'Legal name',
      'Address',
      'E-mail',
      'Telephone',
    ]);
    assert.equal(await app.page.$eval('[data-testid="goal-value"]', (el) => el.textContent), '500');
    const selected = await app.page.$$eval(`${PANEL} [aria-checked="true"]`, (els) => els.map((el) => el.textContent));
    assert.deepEqual(selected, ['☀ Light', 'Serif (Lora)', 'Medium', 'On']);
  });

  it('stores every step of the font size slider', async () => {
    await slide(app, 'setting-font-size', 'ArrowRight', 4, (n) => `Font size — ${18 + n}px`);
    await waitStored(app, 'editor_font_size', 22);
  });

  it('shows the line spacing with one decimal, also for 2', async () => {
    await slide(app, 'setting-line-spacing', 'Home', 1, () => 'Line spacing — 1.4');
    await slide(app, 'setting-line-spacing', 'ArrowRight', 6, (n) => `Line spacing — ${(1.4 + n / 10).toFixed(1)}`);
    await waitStored(app, 'editor_line_spacing', 2);
  });

  it('groups the daily goal and stores the other sliders as numbers', async () => {
    await slide(app, 'setting-goal', 'End', 1);
    await waitForText(app, '[data-testid="goal-value"]', '5,000');
    await waitStored(app, 'daily_word_goal', 5000);
    await slide(app, 'setting-autosave', 'ArrowLeft', 5, (n) => `Auto-save delay — ${800 - n * 100}ms`);
    await waitStored(app, 'auto_save_interval', 300);
  });

  it('stores the choices of the option buttons', async () => {
    await clickButton(app, 'Mono (JetBrains)', PANEL);
    await waitStored(app, 'editor_font', 'mono');
    await clickButton(app, 'Wide', PANEL);
    await waitStored(app, 'editor_width', 'wide');
    // The value already chosen is written again: a marker put into the stored text behind the
    // program's back (a key it does not know, dropped by every write) is gone once it is stored.
    const db = databaseFile(app);
    query(db, `UPDATE settings SET value = json_set(value, '$.marker', 1) WHERE key = 'app_settings';`);
    await clickButton(app, 'Wide', PANEL);
    const rows = await waitForRows(app, `SELECT value FROM settings WHERE key = 'app_settings';`, {}, (r) => !('marker' in JSON.parse(r[0].value)));
    assert.equal(JSON.parse(rows[0].value).editor_width, 'wide');
  });

  it('stores the author name at every keystroke, and an empty one', async () => {
    await app.page.type('#setting-author', 'Ada');
    await waitStored(app, 'author_name', 'Ada');
    for (let i = 0; i < 3; i++) await app.page.keyboard.press('Backspace');
    await waitStored(app, 'author_name', '');
  });

  it('stores the manuscript\'s contact lines at every keystroke, the address one line per line', async () => {
    assert.equal(await app.page.$eval('[data-testid="settings-manuscript"] h3', (el) => el.textContent), 'Manuscript');
    await app.page.type('#setting-legal-name', 'Ada Quill');
    await app.page.type('#setting-address', '1 Pier Road');
    await app.page.keyboard.press('Enter');
    await app.page.type('#setting-address', 'Portsmouth');
    await app.page.type('#setting-email', 'ada@example.org');
    await app.page.type('#setting-phone', '+44 1');
    await waitStored(app, 'manuscript_phone', '+44 1');
    const s = await stored(app);
    assert.deepEqual(
      [s.manuscript_legal_name, s.manuscript_address, s.manuscript_email, s.manuscript_phone],
      ['Ada Quill', '1 Pier Road\nPortsmouth', 'ada@example.org', '+44 1'],
    );
    const row = JSON.parse(query(databaseFile(app), `SELECT value FROM settings WHERE key = 'app_settings';`)[0].value);
    assert.equal(row.manuscript_address, '1 Pier Road\nPortsmouth');
  });

  it('shows what was last set when opened again', async () => {
    await app.page.keyboard.press('Escape');
    await app.page.waitForSelector(PANEL, { hidden: true });
    await clickTitled(app, 'Settings');
    await waitForText(app, `${PANEL} label`, 'Font size — 22px');
    const s = await stored(app);
    assert.deepEqual(
      [s.editor_font_size, s.editor_line_spacing, s.daily_word_goal, s.auto_save_interval, s.editor_font, s.editor_width, s.author_name],
      [22, 2, 5000, 300, 'mono', 'wide', ''],
    );
    assert.equal(await app.page.$eval('#setting-font-size', (el) => el.value), '22');
    // A click on the dimmed area closes it.
    await app.page.mouse.click(5, 5);
    await app.page.waitForSelector(PANEL, { hidden: true });
  });
});
