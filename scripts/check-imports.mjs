// The page's folders import one way, checked in `make test`: no folders import each other in a
// circle, and nothing but page/main.tsx reaches into the root's folder (app/): a screen reaches
// the root through lib/ (close hooks, stores) or the root's actions. A folder with an index.ts is
// used from outside only through that index, save the few files named in `directImports`. Test
// files and page/test-support are left out, since a test may mount what it tests beside what it
// needs. `node scripts/check-imports.mjs --graph` prints the folders and what each imports.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const page = path.join(root, 'page');

// Files that code outside their folder may import past the folder's index, each for the chunk it
// keeps small: importing the index would bring every module it names into the importer's chunk
// (the editor's schema, find panel and styles; the export dialog's tabs), since those run code as
// they load. A lazily loaded screen goes through its folder's index like anything else.
const directImports = new Map([
  ['editor/editor-store.ts', "the first chunk's root and sync hook read the editor's flags without the editor"],
  ['editor/backend.ts', "the first chunk's close handler and sync hook reach the unconfirmed scene texts without the editor"],
  ['export/dialog-state.ts', 'the root, the story cards and the navigator open the export dialog without loading it'],
  ['export/restore.ts', "the first chunk's restore button restores a backup without the export dialog"],
]);
const isTest = (file) => /\.test\.tsx?$/.test(file) || file.split(path.sep).includes('test-support');

function sources(dir, out = []) {
  for (const name of readdirSync(dir)) {
    if (name === 'node_modules' || name === 'dist' || name === 'public') continue;
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) sources(full, out);
    else if (/\.tsx?$/.test(name) && !name.endsWith('.d.ts')) out.push(full);
  }
  return out;
}

function resolve(from, spec) {
  let base;
  if (spec.startsWith('@/')) base = path.join(page, spec.slice(2));
  else if (spec.startsWith('.')) base = path.resolve(path.dirname(from), spec);
  else return null; // a package
  const candidates = [base, `${base}.ts`, `${base}.tsx`, path.join(base, 'index.ts'), path.join(base, 'index.tsx')];
  return candidates.find((c) => existsSync(c) && statSync(c).isFile()) ?? null;
}

const indexOf = (dir) => ['index.ts', 'index.tsx'].map((n) => path.join(dir, n)).find((f) => existsSync(f));
const folderOf = (file) => (path.dirname(file) === page ? null : path.relative(page, file).split(path.sep)[0]);
const edges = new Map();
const problems = [];
const directUsed = new Set();
const importPattern = /(?:import|export)\s[^'"]*?from\s*['"]([^'"]+)['"]|import\s*\(?\s*['"]([^'"]+)['"]/g;
for (const file of sources(page).filter((f) => !isTest(f))) {
  for (const match of readFileSync(file, 'utf8').matchAll(importPattern)) {
    const target = resolve(file, match[1] ?? match[2]);
    if (!target) continue;
    const targetDir = path.dirname(target);
    const index = targetDir === page ? undefined : indexOf(targetDir);
    if (index && target !== index && !file.startsWith(targetDir + path.sep)) {
      const name = path.relative(page, target).split(path.sep).join('/');
      if (directImports.has(name)) directUsed.add(name);
      else
        problems.push(
          `${path.relative(root, file)} imports "${match[1] ?? match[2]}" past ${path.relative(root, index)}`,
        );
    }
    const from = folderOf(file);
    const to = folderOf(target);
    if (!to || from === to) continue;
    if (to === 'app' && from !== null)
      problems.push(`${path.relative(root, file)} reaches into page/app/ ("${match[1] ?? match[2]}")`);
    if (from) {
      if (!edges.has(from)) edges.set(from, new Set());
      edges.get(from).add(to);
    }
  }
}

for (const name of directImports.keys())
  if (!directUsed.has(name)) problems.push(`page/${name} is listed as imported past its index, but nothing does`);

const done = new Set();
const path_ = [];
function visit(folder) {
  if (path_.includes(folder)) {
    problems.push(`folders import each other in a circle: ${[...path_.slice(path_.indexOf(folder)), folder].join(' → ')}`);
    return;
  }
  if (done.has(folder)) return;
  done.add(folder);
  path_.push(folder);
  for (const next of edges.get(folder) ?? []) visit(next);
  path_.pop();
}
for (const folder of [...edges.keys()].sort()) visit(folder);

if (process.argv.includes('--graph'))
  for (const [folder, targets] of [...edges].sort()) console.log(`${folder} → ${[...targets].sort().join(', ')}`);
if (problems.length) {
  console.log(`[imports] the page's folders do not import one way through their index files:`);
  for (const p of problems) console.log(`  ${p}`);
  process.exit(1);
}
console.log(
  "[imports] the page's folders import one way: no circle, nothing reaches into app/, and every folder with an index is used through it",
);
