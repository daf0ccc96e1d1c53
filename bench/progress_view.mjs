// A story's progress view in the real window, over three years of daily writing sessions on this
// device: the time from the click on the "Progress" tab to the first frame painted with the chart
// of every day and the line to the target (target 100 ms), and to the table behind it complete
// (its rows come a share per frame, for assistive technologies). The core's share (the quota and
// the history worked out) is in targets_bench.cpp.
import { launchVelnor } from '../e2e/harness.mjs';
import { databaseFile, query } from '../e2e/editor-support.mjs';
import { makeStory, openStory } from '../e2e/library-support.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { leaveForStructure } from './lib/tabs.mjs';

const OPENS = Number(process.env.OPENS ?? 7);
const DAYS = 3 * 365;

const app = await launchVelnor();
try {
  await app.page.waitForSelector('[data-testid="library-sidebar"]');
  const ids = await makeStory(app, { title: 'Three Years', target: 300000, chapters: [{ title: 'One', scenes: [{ title: 'a', words: 150000 }] }] });
  const deadline = new Date(Date.now() + 90 * 86400_000).toISOString().slice(0, 10);
  await app.call('library.updateStory', { id: ids.story, fields: { deadline } });
  // One session a day for three years, written straight into this device's session table.
  query(
    databaseFile(app),
    `WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < ${DAYS})
     INSERT INTO writing_sessions (id, scene_id, story_id, words_written, started_at, ended_at)
     SELECT 'bench-' || n, :scene, :story, 200 + (n * 37) % 900,
            strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || n || ' days', '-2 hours'),
            strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || n || ' days', '-1 hours') FROM d;`,
    { scene: ids.a, story: ids.story },
  );
  await app.call('library.loadStories');
  await openStory(app, 'Three Years');

  // Clicks the tab and resolves with the times until a frame holds the chart of `n` days and the
  // target line, and until the table holds a row for each of them.
  const timeOpen = (days) =>
    app.page.evaluate(
      (n) =>
        new Promise((resolve) => {
          const t0 = performance.now();
          document.querySelector('[data-testid="tab-progress"]').click();
          let view = 0;
          const drawn = () =>
            Number(document.querySelector('[data-testid="progress-chart"]')?.dataset.days) >= n &&
            document.querySelector('[data-testid="progress-target-line"]');
          const complete = () => document.querySelectorAll('[data-testid="progress-table"] tbody tr').length >= n;
          const check = () => {
            if (!view && drawn()) setTimeout(() => (view = performance.now() - t0), 0);
            if (view && complete()) setTimeout(() => resolve({ view, table: performance.now() - t0 }), 0);
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      days,
    );

  const times = [];
  for (let i = 0; i < OPENS; i++) {
    await leaveForStructure(app);
    times.push(await timeOpen(DAYS));
  }
  const views = times.map((t) => t.view).sort((a, b) => a - b);
  const tables = times.map((t) => t.table);
  console.log(
    `progress view over ${DAYS} days of sessions: painted in ${views.map(ms).join(', ')}; ` +
      `median ${ms(percentile(views, 50))}, worst ${ms(views[views.length - 1])} (target 100 ms); ` +
      `its table complete after median ${ms(percentile(tables, 50))}`,
  );
} finally {
  await app.close();
}
