// Typing at the end of a 150,000-word scene in this build and in another (BASE_BUILD, a build
// folder of the version to compare with), in paired rounds: each round starts both programs in
// turn (the order turns with each round), so a slower moment of the machine weighs on both alike.
// Target: this build's 95th percentile of key to next frame within 1.1 times the other's.
// One round on one build: node bench/typing_paired.mjs --round (with BUILD set).
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ms, percentile } from './lib/figures.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 4);
const KEYSTROKES = Number(process.env.KEYSTROKES ?? 80);
const here = fileURLToPath(import.meta.url);

if (process.argv.includes('--round')) {
  const { launchVelnor } = await import('../e2e/harness.mjs');
  const { focusEnd, longScene, makeStory, openScene, openStory } = await import('../e2e/editor-support.mjs');
  const { installProbe, typeMeasured } = await import('./lib/typing.mjs');
  const app = await launchVelnor();
  try {
    const { sceneIds } = await makeStory(app, {
      title: 'Long Scene',
      scenes: [{ title: 'One hundred fifty thousand', content: longScene(150000, 40) }],
    });
    await openStory(app, 'Long Scene');
    await openScene(app, sceneIds[0]);
    await installProbe(app);
    await focusEnd(app);
    const samples = await typeMeasured(app, KEYSTROKES);
    console.log(JSON.stringify(samples.map((s) => s.toFrame)));
  } finally {
    await app.close();
  }
} else {
  const base = process.env.BASE_BUILD;
  if (!base) throw new Error('BASE_BUILD names the build folder to compare with');
  const builds = { this: process.env.BUILD ?? 'build', base: path.resolve(base) };
  const samples = { this: [], base: [] };
  for (let round = 0; round < ROUNDS; round++) {
    for (const which of round % 2 ? ['base', 'this'] : ['this', 'base']) {
      const out = execFileSync('node', [here, '--round'], { env: { ...process.env, BUILD: builds[which] }, encoding: 'utf8' });
      samples[which].push(...JSON.parse(out.trim().split('\n').at(-1)));
    }
  }
  const p95 = (which) => percentile(samples[which], 95);
  console.log(
    `paired typing: 150,000-word scene: key to next frame p95 ${ms(p95('this'))} here, ${ms(p95('base'))} in ${base} ` +
      `(${(p95('this') / p95('base')).toFixed(2)} ×, target <= 1.10); medians ${ms(percentile(samples.this, 50))} and ${ms(percentile(samples.base, 50))}`,
  );
}
