// Typing in a 150,000-word scene with spell checking in two dictionaries and a personal
// dictionary, paired against another build: rounds alternate between BASELINE_BUILD (a build
// folder, e.g. of the branch point) and this build, each a fresh window typing the same keys.
// Prints each run's p95 of key-to-next-frame and main-thread work, and the ratio of the median
// p95s and the median of the rounds' ratios (this build over the baseline; target <= 1.1).
import path from 'node:path';
import { launchVelnor, velnorBinary } from '../e2e/harness.mjs';
import { ms, percentile } from './lib/figures.mjs';
import { installProbe, typeMeasured } from './lib/typing.mjs';
import { focusEnd, longScene, makeStory, openScene, openStory } from '../e2e/editor-support.mjs';

const KEYSTROKES = Number(process.env.KEYSTROKES ?? 200);
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const baseline = process.env.BASELINE_BUILD;
if (!baseline) {
  console.log('spelling typing: set BASELINE_BUILD to the build folder to compare with');
  process.exit(0);
}
const content = longScene(150000, 40);
// An older build ignores the preference keys it does not know.
const spelling = {
  spellcheck_languages: ['en-GB', 'en-US'],
  personal_dictionary: Array.from({ length: 50 }, (_, i) => `Velnorword${i}`),
};

async function run(binary) {
  const app = await launchVelnor({ binary });
  try {
    await app.call('settings.update', { settings: spelling });
    const { sceneIds } = await makeStory(app, { title: 'Long Book', scenes: [{ title: 'Long', content }, { title: 'Empty' }] });
    await openStory(app, 'Long Book');
    await installProbe(app);
    await openScene(app, sceneIds[0]);
    await focusEnd(app);
    const samples = await typeMeasured(app, KEYSTROKES);
    return {
      toFrame: percentile(samples.map((s) => s.toFrame), 95),
      work: percentile(samples.map((s) => s.work ?? s.toFrame), 95),
    };
  } finally {
    await app.close();
  }
}

const results = { baseline: [], current: [] };
for (let round = 0; round < ROUNDS; round++) {
  // Alternate which goes first, so a machine that slows over time weighs on both alike.
  const order = round % 2 === 0 ? ['baseline', 'current'] : ['current', 'baseline'];
  for (const which of order) {
    const r = await run(which === 'baseline' ? path.resolve(baseline, 'bin', 'velnor') : velnorBinary);
    results[which].push(r);
    console.log(`spelling typing: round ${round + 1} ${which}: key to next frame p95 ${ms(r.toFrame)}, work p95 ${ms(r.work)}`);
  }
}
const median = (xs) => percentile(xs, 50);
const ratio = median(results.current.map((r) => r.toFrame)) / median(results.baseline.map((r) => r.toFrame));
// Each round's two runs met the same load: the median of their ratios is the steadier figure.
const paired = median(results.current.map((r, i) => r.toFrame / results.baseline[i].toFrame));
console.log(
  `spelling typing: 150,000-word scene: p95 this build / baseline: median of paired ratios ${paired.toFixed(2)}, ` +
    `ratio of medians ${ratio.toFixed(2)}, over ${ROUNDS} rounds (target <= 1.10)`,
);
