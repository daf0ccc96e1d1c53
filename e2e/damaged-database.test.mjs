import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { launchVelnor } from './harness.mjs';

describe('a database that cannot be read', () => {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'velnor-damaged-'));
  const damaged = randomBytes(10_000);
  writeFileSync(path.join(dataDir, 'velnor.db'), damaged);
  let app;
  after(async () => {
    await app?.close();
    rmSync(dataDir, { recursive: true, force: true });
  });

  it('leaves the window up, says why, and changes nothing', async () => {
    app = await launchVelnor({ dataDir });
    const alert = await app.page.waitForSelector('[data-testid="library-load-failure"]', { timeout: 20_000 });
    assert.match(await alert.evaluate((e) => e.textContent), /could not read your library.*file is not a database/s);
    assert.equal(await app.page.$('[data-testid="dashboard-empty"]'), null, 'no "No stories yet"');
    // Every worker's task that failed was logged, none ended the program.
    const log = app.logs.join('');
    assert.match(log, /\[session-restore\] failed: file is not a database/);
    assert.equal(app.child.exitCode, null);
    assert.deepEqual(readFileSync(path.join(dataDir, 'velnor.db')), damaged);
  });
});
