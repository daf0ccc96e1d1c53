// Shared by the window benchmarks: percentiles and how a time is printed.
export function percentile(values, p) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
}

export const ms = (v) => `${v.toFixed(1)} ms`;
