// Start-up milestones for the start-up benchmark: each is written once to the console (the host
// puts page lines on stderr) as "[startup] <name> <ms since navigation began> <navigation start,
// ms since the epoch>".
const seen = new Set<string>();

export function startupMark(name: string): void {
  if (seen.has(name)) return;
  seen.add(name);
  console.log(`[startup] ${name} ${performance.now().toFixed(1)} ${performance.timeOrigin.toFixed(1)}`);
}
