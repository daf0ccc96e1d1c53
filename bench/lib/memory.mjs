// The memory of a process and all its descendants (proportional set size, so that pages shared
// between them count once), read from /proc; shared by the benchmarks that report memory.
import { readdirSync, readFileSync } from 'node:fs';

function processTable() {
  const children = new Map();
  const names = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const ppid = Number(stat.slice(close + 2).split(' ')[1]);
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, close));
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      /* gone meanwhile */
    }
  }
  return { children, names };
}

function treeOf(root, table) {
  const out = [];
  const walk = (pid) => {
    out.push(pid);
    for (const c of table.children.get(pid) ?? []) walk(c);
  };
  walk(root);
  return out;
}

function pssMb(pids) {
  let kb = 0;
  for (const pid of pids) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch {
      /* gone meanwhile */
    }
  }
  return kb / 1024;
}

/** The memory of a process and its descendants; with `name`, of the one so named under `root`. */
export function memoryOf(root, name) {
  const table = processTable();
  const top = name ? treeOf(root, table).find((pid) => table.names.get(pid) === name) : root;
  if (!top) throw new Error(`no process ${name} under ${root}`);
  const pids = treeOf(top, table);
  return { mb: pssMb(pids), processes: pids.length };
}

