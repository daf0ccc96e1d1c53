// The story's own bible fields, relationships and the exported bible in the real window: a field
// made and filled survives a restart and reaches a second data folder through the sync service; a
// relationship drawn in the graph shows on both characters; the bible read back with real tools.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { makeBibleStory, openTab, stored } from './bible-support.mjs';
import { launchVelnor } from './harness.mjs';
import { clickTitled, openStory, textsOf, toLibrary } from './library-support.mjs';
import { runCycle, signIn, startRealService, syncEnv, waitForStatus, waitUntil } from './sync-support.mjs';

const scratch = mkdtempSync(path.join(os.tmpdir(), 'velnor-bible-e2e-'));
const keyFile = path.join(scratch, 'keys', 'credential.key');
const PASSWORD = 'correct horse battery';
const EMAIL = 'bible@example.com';
let service;

before(async () => {
  service = await startRealService();
  await service.signUp(EMAIL, PASSWORD);
});
after(async () => {
  await service?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const launch = (dir) => launchVelnor({ dataDir: path.join(scratch, dir), env: syncEnv(service, keyFile) });

async function editCharacter(app, name) {
  await app.page.waitForSelector('[data-testid="panel-characters"] [data-testid="bible-entry"]');
  const entries = await app.page.$$('[data-testid="panel-characters"] [data-testid="bible-entry"]');
  for (const e of entries) {
    if ((await e.$eval('[data-testid="bible-name"]', (el) => el.textContent.trim())) !== name) continue;
    await e.hover();
    await (await e.$('[title="Edit"]')).click();
  }
  await app.page.waitForSelector('[data-testid="bible-editor"]');
}

const ownField = (name) => `[data-testid="own-field-${name}"]`;

describe("the story's own fields", () => {
  it('are made, filled, shown after a restart and on a second data folder after sync', async () => {
    let app = await launch('first');
    let ids;
    try {
      await app.page.waitForSelector('[data-testid="library-sidebar"]');
      await signIn(app, EMAIL, PASSWORD);
      await waitForStatus(app, 'synced');
      ids = await makeBibleStory(app, { title: 'Harbour', characters: [{ name: 'Ada' }, { name: 'Bo' }] });
      await openTab(app, 'characters');
      await app.page.click('[data-testid="open-fields"]');
      await app.page.click('[data-testid="field-add"]');
      await app.page.type('[data-testid="field-name"]', 'Age');
      await app.page.select('[data-testid="field-kind"]', 'number');
      await app.page.click('[data-testid="fields-save"]');
      await app.page.waitForSelector('[data-testid="fields-dialog"]', { hidden: true });
      const [{ character_fields }] = stored(app, 'SELECT character_fields FROM stories WHERE id = :s', { s: ids.story });
      const [age] = JSON.parse(character_fields);
      assert.deepEqual([age.name, age.kind], ['Age', 'number']);

      await editCharacter(app, 'Ada');
      await app.page.type(ownField('Age'), '31');
      await app.page.click('[data-testid="editor-submit"]');
      await app.page.waitForSelector('[data-testid="bible-editor"]', { hidden: true });
      const [{ field_values }] = stored(app, 'SELECT field_values FROM characters WHERE id = :id', { id: ids.Ada });
      assert.deepEqual(JSON.parse(field_values), { [age.id]: 31 });
      await waitUntil(async () => {
        await runCycle(app);
        return stored(app, "SELECT COUNT(*) AS n FROM characters WHERE sync_status = 'pending_push'")[0].n === 0;
      });
    } finally {
      await app.close();
    }

    app = await launch('first');
    try {
      await openStory(app, 'Harbour');
      await openTab(app, 'characters');
      await editCharacter(app, 'Ada');
      assert.equal(await app.page.$eval(ownField('Age'), (el) => el.value), '31');
    } finally {
      await app.close();
    }

    app = await launch('second');
    try {
      await app.page.waitForSelector('[data-testid="library-sidebar"]');
      await signIn(app, EMAIL, PASSWORD);
      await waitForStatus(app, 'synced');
      await openStory(app, 'Harbour');
      await openTab(app, 'characters');
      await editCharacter(app, 'Ada');
      assert.equal(await app.page.$eval(ownField('Age'), (el) => el.value), '31');
    } finally {
      await app.close();
    }
  });
});

describe('relationships and the exported bible', () => {
  let app;
  let ids;
  before(async () => {
    app = await launchVelnor();
    await app.page.waitForSelector('[data-testid="library-sidebar"]');
    ids = await makeBibleStory(app, {
      title: 'Tides',
      characters: [{ name: 'Ada', role: 'protagonist' }, { name: 'Bo' }, { name: 'Cy' }],
      locations: [{ name: 'Saltmarsh', description: 'Fog and reeds' }],
      notes: [{ title: 'The Flood', category: 'History', content: 'It rose in a night.' }],
    });
  });
  after(async () => app?.close());

  it('draws a relationship in the graph, shows it on both characters and moves focus by arrow keys', async () => {
    await app.page.click('[data-testid="tab-relationships"]');
    await app.page.waitForSelector('[data-testid="relationships-graph"][data-nodes="3"]');
    // Its two ends are picked on the graph: a click on each node.
    for (const name of ['Ada', 'Bo']) {
      const box = await (await app.page.$(`[data-testid="graph-node"][data-id="${ids[name]}"]`)).boundingBox();
      await app.page.mouse.click(box.x + box.width / 2, box.y + 9);
    }
    assert.deepEqual(await app.page.$$eval('[data-testid="draw-from"], [data-testid="draw-to"]', (els) => els.map((el) => el.value)), [ids.Ada, ids.Bo]);
    await app.page.select('[data-testid="draw-kind"]', 'rival');
    await app.page.type('[data-testid="draw-note"]', 'since school');
    await app.page.click('[data-testid="draw-add"]');
    await app.page.waitForSelector(`[data-testid="graph-edge"][data-from="${ids.Ada}"][data-to="${ids.Bo}"][data-kind="rival"]`);
    assert.deepEqual(await textsOf(app, '[data-testid="relationships-list-entry"]'), ['Ada (rival) Bosince school']);

    // A drag moves the node and the line follows it.
    const node = await app.page.$(`[data-testid="graph-node"][data-id="${ids.Ada}"]`);
    const box = await node.boundingBox();
    const before = await node.evaluate((el) => el.getAttribute('transform'));
    await app.page.mouse.move(box.x + box.width / 2, box.y + 9);
    await app.page.mouse.down();
    await app.page.mouse.move(box.x + box.width / 2 + 80, box.y + 60, { steps: 5 });
    await app.page.mouse.up();
    assert.notEqual(await node.evaluate((el) => el.getAttribute('transform')), before);

    // Arrow keys move the focus to another character.
    await node.evaluate((el) => el.focus());
    for (const key of ['ArrowRight', 'ArrowLeft', 'ArrowDown', 'ArrowUp']) {
      await app.page.keyboard.press(key);
      const focused = await app.page.evaluate(() => document.activeElement?.getAttribute('data-id'));
      if (focused && focused !== ids.Ada) break;
    }
    assert.notEqual(await app.page.evaluate(() => document.activeElement?.getAttribute('data-id')), ids.Ada);

    for (const name of ['Ada', 'Bo']) {
      await openTab(app, 'characters');
      await editCharacter(app, name);
      const other = name === 'Ada' ? 'Bo' : 'Ada';
      assert.deepEqual(await textsOf(app, '[data-testid="relationship-entry"] span.font-medium'), [other]);
      await app.page.keyboard.press('Escape');
      await app.page.waitForSelector('[data-testid="bible-editor"]', { hidden: true });
    }
  });

  it('deleting a character removes its relationships from the graph', async () => {
    await app.call('bible.deleteCharacter', { id: ids.Cy });
    const r = await app.call('bible.createRelationship', { storyId: ids.story, fields: { from_character_id: ids.Bo, to_character_id: ids.Ada, kind: 'family' } });
    await app.call('bible.deleteCharacter', { id: ids.Bo });
    await app.page.click('[data-testid="tab-relationships"]');
    await app.page.waitForSelector('[data-testid="relationships-graph"][data-nodes="1"][data-edges="0"]');
    assert.ok(stored(app, 'SELECT deleted_at FROM relationships WHERE id = :id', { id: r.id })[0].deleted_at);
  });

  it('gives the story a shipped template\'s fields and, on removing one, asks and clears its values', async () => {
    await toLibrary(app);
    await openStory(app, 'Tides');
    await openTab(app, 'locations');
    await app.page.click('[data-testid="open-fields"]');
    await app.page.waitForFunction(() => document.querySelectorAll('[data-testid="template-choice"] option').length >= 3);
    await app.page.select('[data-testid="template-choice"]', 'setting-sheet');
    await app.call('test.scriptAnswers', { answers: [true] });
    await app.page.click('[data-testid="template-use"]');
    await app.page.waitForSelector('[data-testid="fields-dialog"]', { hidden: true });
    const fields = () => JSON.parse(stored(app, 'SELECT location_fields FROM stories WHERE id = :s', { s: ids.story })[0].location_fields);
    assert.deepEqual(fields().map((f) => f.name), ['Climate', 'Population', 'Ruled by', 'Sights, sounds, smells', 'Danger', 'First visited']);

    const climate = fields()[0].id;
    await app.call('bible.updateLocation', { id: ids.Saltmarsh, fields: { field_values: JSON.stringify({ [climate]: 'Damp' }) } });
    await app.call('test.scriptAnswers', { answers: [true] });
    await app.page.click('[data-testid="open-fields"]');
    await app.page.waitForSelector('[data-testid="field-row"]');
    await app.page.click('[data-testid="field-remove"]');
    const seen = (await app.call('test.recorded')).length;
    await app.page.click('[data-testid="fields-save"]');
    await app.page.waitForSelector('[data-testid="fields-dialog"]', { hidden: true });
    const asked = (await app.call('test.recorded')).slice(seen);
    assert.ok(asked.some((r) => r.kind === 'confirm' && r.text.includes('"Climate"')), JSON.stringify(asked));
    assert.equal(fields().length, 5);
    const [row] = stored(app, 'SELECT field_values, sync_status FROM locations WHERE id = :id', { id: ids.Saltmarsh });
    assert.deepEqual([JSON.parse(row.field_values), row.sync_status], [{}, 'pending_push']);
  });

  it('exports the bible as a Word document and a PDF that read back with pandoc and pdftotext', async () => {
    await toLibrary(app);
    await openStory(app, 'Tides');
    await openTab(app, 'characters');
    for (const [format, reader] of [
      ['docx', (file) => execFileSync('pandoc', ['-t', 'plain', file]).toString()],
      ['pdf', (file) => execFileSync('pdftotext', ['-layout', file, '-']).toString()],
    ]) {
      const target = path.join(app.dataDir, `bible.${format}`);
      await app.call('test.scriptAnswers', { answers: [target] });
      await app.page.click('[data-testid="export-bible"]');
      await app.page.click(`[data-testid="export-bible-${format}"]`);
      await waitUntil(() => existsSync(target));
      await waitUntil(() => {
        try {
          return /Saltmarsh/.test(reader(target));
        } catch {
          return false;
        }
      });
      const text = reader(target);
      let at = 0;
      for (const word of ['Characters', 'Ada', 'protagonist', 'Locations', 'Saltmarsh', 'Fog and reeds', 'History', 'The Flood', 'It rose in a night.']) {
        const found = text.indexOf(word, at);
        assert.ok(found >= 0, `${format}: ${word} missing or out of order`);
        at = found + word.length;
      }
    }
  });
});
