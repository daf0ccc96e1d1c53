// Comparing two 50,000-word versions of a scene, as the version history's "Compare with current"
// does, in Node (the page's modules bundled on the fly): the whole comparison (the snapshot's stored
// text read through the editor's schema, both texts taken out and compared) and the word
// difference alone. Target: 100 ms
// or less for each kind of edit.
import { build } from 'esbuild';
import { ms, percentile } from './lib/figures.mjs';

const bundle = await build({
  stdin: {
    contents:
      "export { wordDiff, diffSide } from './page/lib/word-diff'; export { compareVersions } from './page/editor/history/compare'; export { sceneSchema } from './page/editor/extensions'; export { parseContent } from './page/editor/content-format';",
    resolveDir: '.',
    loader: 'ts',
  },
  alias: { '@': './page' },
  bundle: true,
  format: 'esm',
  write: false,
  platform: 'node',
  logLevel: 'error',
});
const { wordDiff, diffSide, compareVersions, sceneSchema, parseContent } = await import(
  `data:text/javascript;base64,${Buffer.from(bundle.outputFiles[0].text).toString('base64')}`
);

const WORDS = 50000;
let seed = 7;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const vocabulary = Array.from({ length: 3000 }, (_, i) => `w${i.toString(36)}`);
const original = Array.from({ length: WORDS }, (_, i) => vocabulary[Math.floor(random() * vocabulary.length)] + (i % 17 === 16 ? '.\n\n' : ' ')).join('');

function edited(changes) {
  const words = original.split(' ');
  for (let i = 0; i < changes; i++) {
    const at = Math.floor(random() * words.length);
    if (i % 3 === 0) words.splice(at, 1);
    else if (i % 3 === 1) words.splice(at, 0, 'inserted');
    else words[at] = 'changed';
  }
  return words.join(' ');
}

const cases = [
  ['one paragraph rewritten', original.replace(original.slice(200000, 201200), 'a new paragraph '.repeat(60))],
  ['100 scattered edits', edited(100)],
  ['1,000 scattered edits', edited(1000)],
  ['a third cut', original.slice(0, Math.floor(original.length / 3))],
];

const asHtml = (text) =>
  text
    .split('\n\n')
    .map((p) => `<p>${p.trim()}</p>`)
    .join('');
const schema = sceneSchema();

for (const [name, after] of cases) {
  // The snapshot is stored text; the current text is the editor's live document.
  const snapshot = asHtml(original);
  const live = parseContent(asHtml(after), schema);
  const whole = [];
  for (let round = 0; round < 7; round++) {
    const start = performance.now();
    compareVersions(snapshot, live, schema);
    whole.push(performance.now() - start);
  }
  console.log(`compare with current, 50,000 words, ${name}: median ${ms(percentile(whole, 50))} max ${ms(Math.max(...whole))}`);
  const times = [];
  for (let round = 0; round < 7; round++) {
    const start = performance.now();
    const parts = wordDiff(original, after);
    diffSide(parts, 'before');
    diffSide(parts, 'after');
    times.push(performance.now() - start);
  }
  console.log(`  word difference alone: median ${ms(percentile(times, 50))} max ${ms(Math.max(...times))}`);
}
