// The export dialog and the dashboard's restore button in the real window: plain text exported
// from the navigator, a Word document exported from a story card in the library, a failed export,
// and a backup made in one data folder and restored from the dashboard into an empty one.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { inflateRawSync } from 'node:zlib';
import { after, before, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';
import {
  exportButton,
  makeChapteredStory,
  makeExportStory,
  openExportFromCard,
  openExportFromNavigator,
  showExportTab,
  waitFor,
} from './export-support.mjs';

/** The text of one entry of a ZIP archive (stored or DEFLATE), found through its central directory. */
function zipEntry(bytes, name) {
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  let at = bytes.readUInt32LE(end + 16);
  for (let i = 0, n = bytes.readUInt16LE(end + 10); i < n; i++) {
    const method = bytes.readUInt16LE(at + 10);
    const size = bytes.readUInt32LE(at + 20);
    const nameLength = bytes.readUInt16LE(at + 28);
    const extra = bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
    const local = bytes.readUInt32LE(at + 42);
    if (bytes.toString('utf8', at + 46, at + 46 + nameLength) === name) {
      const start = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
      const data = bytes.subarray(start, start + size);
      return (method === 8 ? inflateRawSync(data) : data).toString('utf8');
    }
    at += 46 + nameLength + extra;
  }
  return null;
}

const recordedSince = async (app, count) => (await app.call('test.recorded')).slice(count);

describe('exporting from the export dialog', () => {
  let app;
  let out;
  before(async () => {
    out = mkdtempSync(path.join(os.tmpdir(), 'velnor-export-'));
    app = await launchVelnor();
  });
  after(async () => {
    await app?.close();
    rmSync(out, { recursive: true, force: true });
  });

  it('exports the open story as plain text through the navigator\'s "Export story" button', async () => {
    await makeExportStory(app, { title: 'Night Train', chapter: 'One', scenes: [{ content: '<p>Hi</p>' }] });
    const target = path.join(out, 'night-train.txt');
    const seen = (await app.call('test.recorded')).length;
    await openExportFromNavigator(app, 'Night Train');
    assert.equal(await app.page.$('[data-testid="export-needs-story"]'), null);

    await app.call('test.scriptAnswers', { answers: [target] });
    await app.page.click(exportButton('txt'));
    await waitFor(() => existsSync(target), 'the text file');
    await waitFor(() => app.page.$eval(exportButton('txt'), (b) => !b.disabled), 'the row to leave its busy state');

    assert.equal(readFileSync(target, 'utf8'), 'Night Train\n===========\n\n\nOne\n---\n\nHi\n\n* * *\n\n');
    assert.deepEqual(await recordedSince(app, seen), [{ kind: 'save', text: 'Night Train.txt' }]);
    assert.ok(await app.page.$('[data-testid="export-dialog"]'), 'the dialog stays open');
    await app.page.keyboard.press('Escape');
    await app.page.waitForSelector('[data-testid="export-dialog"]', { hidden: true });
  });

  it('exports only the chapters left chosen in the Chapters tab, and keeps the choice when opened again', async () => {
    await makeChapteredStory(app, { title: 'Three Bells', chapters: [{ title: 'One' }, { title: 'Two', part: 'Middle' }, { title: 'Three' }] });
    await openExportFromNavigator(app, 'Three Bells');
    await showExportTab(app, 'Chapters');
    await app.page.waitForSelector('[data-testid="export-chapters"]');
    const titles = await app.page.$$eval('[data-testid="export-chapters"] li', (items) => items.map((li) => li.textContent));
    assert.deepEqual(titles, ['1One', '2Three', 'Middle3Two']);
    await app.page.click('[data-testid="export-chapters"] li:nth-child(3) input');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="export-chapter-count"]').textContent === '2 of 3 chapters');
    await showExportTab(app, 'Format');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="export-chapter-summary"]')?.textContent.includes('Exporting 2 of 3 chapters'));

    const target = path.join(out, 'three-bells.txt');
    await app.call('test.scriptAnswers', { answers: [target] });
    await app.page.click(exportButton('txt'));
    await waitFor(() => existsSync(target), 'the text file');
    assert.equal(
      readFileSync(target, 'utf8'),
      'Three Bells\n===========\n\n\nOne\n---\n\nOne text.\n\n* * *\n\n\nThree\n-----\n\nThree text.\n\n* * *\n\n',
    );
    await waitFor(() => app.page.$eval(exportButton('txt'), (b) => !b.disabled), 'the row to leave its busy state');

    await app.page.keyboard.press('Escape');
    await app.page.waitForSelector('[data-testid="export-dialog"]', { hidden: true });
    await app.page.click('button[title="Export story"]');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="export-chapter-summary"]')?.textContent.includes('Exporting 2 of 3 chapters'));
    await app.page.keyboard.press('Escape');
    await app.page.waitForSelector('[data-testid="export-dialog"]', { hidden: true });
  });

  it('a story exported from its card in the library, never opened, gets its point-of-view and location lines', async () => {
    const { storyId, sceneIds } = await makeExportStory(app, {
      title: 'Harbour Lights',
      chapter: 'The Pier',
      scenes: [{ title: 'Low Tide', content: '<p>The rope was cut.</p>' }],
    });
    const mara = await app.call('bible.createCharacter', { storyId, fields: { name: 'Mara' } });
    const pier = await app.call('bible.createLocation', { storyId, fields: { name: 'North Pier' } });
    await app.call('library.updateScene', { id: sceneIds[0], fields: { pov_character_id: mara.id, location_id: pier.id } });
    // The bible store holds another story's characters, as after working on that one.
    const other = await app.call('library.createStory', { title: 'Elsewhere' });
    await app.call('bible.load', { storyId: other.id });
    await app.call('library.loadStories');

    const target = path.join(out, 'harbour.docx');
    await openExportFromCard(app, 'Harbour Lights');
    await app.call('test.scriptAnswers', { answers: [target] });
    await app.page.click(exportButton('docx'));
    await waitFor(() => existsSync(target), 'the Word document');

    const body = zipEntry(readFileSync(target), 'word/document.xml');
    assert.match(body, /POV: Mara/);
    assert.match(body, /Location: North Pier/);
    assert.match(body, /The rope was cut\./);
    assert.ok(await app.page.$('[data-testid="library-sidebar"]'), 'the library stays on screen');
    await app.page.keyboard.press('Escape');
  });

  it('the print book row saves "title - Print.pdf" at the trim size the settings group chose', async () => {
    const current = (await app.call('settings.snapshot')).set.exportSettings;
    await app.call('settings.update', { settings: { exportSettings: { ...current, book: { ...current.book, trimSize: '5x8' } } } });
    await openExportFromCard(app, 'Harbour Lights');
    const seen = (await app.call('test.recorded')).length;
    const target = path.join(out, 'harbour-print.pdf');
    await app.call('test.scriptAnswers', { answers: [target] });
    await app.page.click(exportButton('book'));
    await waitFor(() => existsSync(target), 'the print book');
    await waitFor(() => app.page.$eval(exportButton('book'), (b) => !b.disabled), 'the row to leave its busy state');
    assert.deepEqual(await recordedSince(app, seen), [{ kind: 'save', text: 'Harbour Lights - Print.pdf' }]);
    const pdf = readFileSync(target, 'latin1');
    assert.match(pdf, /^%PDF-1\.7/);
    assert.match(pdf, /\/MediaBox \[0 0 360 576\]/);
    await app.call('settings.update', { settings: { exportSettings: current } });
    await app.page.keyboard.press('Escape');
    await app.page.waitForSelector('[data-testid="export-dialog"]', { hidden: true });
  });

  it('an export that cannot be written says why in a message box; a cancelled one says nothing', async () => {
    await openExportFromCard(app, 'Harbour Lights');
    const seen = (await app.call('test.recorded')).length;
    const unwritable = path.join(out, 'no-such-folder', 'Harbour Lights.pdf');
    await app.call('test.scriptAnswers', { answers: [unwritable, null] });
    await app.page.click(exportButton('pdf'));
    await waitFor(async () => (await recordedSince(app, seen)).some((r) => r.kind === 'alert'), 'the message box');
    const [save, alert] = await recordedSince(app, seen);
    assert.deepEqual(save, { kind: 'save', text: 'Harbour Lights.pdf' });
    assert.match(alert.text, /^Export failed: .+/);
    assert.equal(existsSync(unwritable), false);

    await waitFor(() => app.page.$eval(exportButton('pdf'), (b) => !b.disabled), 'the row to leave its busy state');
    await app.page.click(exportButton('pdf'));
    await waitFor(async () => (await recordedSince(app, seen)).length === 3, 'the second save dialog');
    await waitFor(() => app.page.$eval(exportButton('pdf'), (b) => !b.disabled), 'the row to leave its busy state');
    assert.deepEqual((await recordedSince(app, seen)).map((r) => r.kind), ['save', 'alert', 'save']);
    await app.page.keyboard.press('Escape');
  });
});

describe('a backup restored from the dashboard', () => {
  let out;
  before(() => {
    out = mkdtempSync(path.join(os.tmpdir(), 'velnor-backup-'));
  });
  after(() => rmSync(out, { recursive: true, force: true }));

  it('brings every story, chapter and scene back into an empty library', async () => {
    const archive = path.join(out, 'library.zip');
    const source = await launchVelnor();
    try {
      await makeExportStory(source, { title: 'Night Train', chapter: 'One', scenes: [{ content: '<p>Hi</p>' }, { title: 'Two' }] });
      await makeExportStory(source, { title: 'Harbour Lights', chapter: 'The Pier', scenes: [{ content: '<p>Cut.</p>' }] });
      // Started from an open story, the backup still holds the other story's chapters and scenes.
      await openExportFromNavigator(source, 'Night Train');
      const seen = (await source.call('test.recorded')).length;
      await source.call('test.scriptAnswers', { answers: [archive] });
      await source.page.click(exportButton('backup'));
      await waitFor(() => existsSync(archive), 'the backup archive');
      const [save] = await recordedSince(source, seen);
      assert.match(save.text, /^velnor-backup-\d{4}-\d{2}-\d{2}\.zip$/);
    } finally {
      await source.close();
    }

    const app = await launchVelnor();
    try {
      const { page } = app;
      await page.waitForSelector('[data-testid="restore-backup"]');
      // Cancelling the open dialog does nothing.
      await page.click('[data-testid="restore-backup"]');
      await waitFor(async () => (await app.call('test.recorded')).length === 1, 'the open dialog');
      await waitFor(() => page.$eval('[data-testid="restore-backup"]', (b) => !b.disabled), 'the button to come back');

      await app.call('test.scriptAnswers', { answers: [archive] });
      await page.click('[data-testid="restore-backup"]');
      await waitFor(async () => (await app.call('test.recorded')).some((r) => r.kind === 'alert'), 'the message box');
      assert.deepEqual(await app.call('test.recorded'), [
        { kind: 'open', text: `ZIP Archive|${path.join(app.dataDir, 'backups')}` },
        { kind: 'open', text: `ZIP Archive|${path.join(app.dataDir, 'backups')}` },
        { kind: 'alert', text: 'Restored 2 stories, 2 chapters and 3 scenes.' },
      ]);
      // The library was reloaded before the message: both cards are listed.
      const titles = await page.$$eval('[data-testid="story-card"]', (cards) => cards.map((c) => c.textContent));
      assert.ok(titles.some((t) => t.includes('Night Train')) && titles.some((t) => t.includes('Harbour Lights')), titles.join(' | '));
      assert.equal(await page.$eval('[data-testid="restore-backup"]', (b) => b.textContent), 'Restore from backup');

      // The same archive again adds nothing and says what was there already.
      await app.call('test.scriptAnswers', { answers: [archive] });
      await page.click('[data-testid="restore-backup"]');
      await waitFor(async () => (await app.call('test.recorded')).filter((r) => r.kind === 'alert').length === 2, 'the second message box');
      assert.equal(
        (await app.call('test.recorded')).at(-1).text,
        'Restored 0 stories, 0 chapters and 0 scenes; 2 stories, 2 chapters and 3 scenes were already there.',
      );
    } finally {
      await app.close();
    }
  });
});
