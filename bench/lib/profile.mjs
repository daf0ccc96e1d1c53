// A CPU profile of the page around one piece of work (the Chrome DevTools Protocol's Profiler;
// page tracing does not end in this window). Returns the JavaScript self time in total and the
// heaviest functions, so a figure taken on a busy machine can be told from the page's own cost.
export async function profiled(app, work) {
  const cdp = await app.page.target().createCDPSession();
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  let result;
  try {
    result = await work();
  } finally {
    var { profile } = await cdp.send('Profiler.stop');
    await cdp.detach();
  }
  return { result, ...selfTimes(profile) };
}

// Self time by function, from the profile's samples; idle, program and garbage collection apart.
function selfTimes(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const node = byId.get(profile.samples[i]);
    const f = node.callFrame;
    const key = f.url ? `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}` : f.functionName;
    self.set(key, (self.get(key) ?? 0) + profile.timeDeltas[i] / 1000);
  }
  const special = new Set(['(idle)', '(program)', '(garbage collector)', '(root)']);
  let js = 0;
  for (const [k, v] of self) if (!special.has(k)) js += v;
  const top = [...self].filter(([k]) => !special.has(k)).sort((a, b) => b[1] - a[1]);
  return { js, gc: self.get('(garbage collector)') ?? 0, program: self.get('(program)') ?? 0, top };
}

export function printProfile(label, p, count = 12) {
  console.log(`  ${label} profile: JS self ${p.js.toFixed(1)} ms, GC ${p.gc.toFixed(1)} ms, program ${p.program.toFixed(1)} ms`);
  for (const [name, t] of p.top.slice(0, count)) console.log(`    ${t.toFixed(1).padStart(7)} ms  ${name}`);
}
