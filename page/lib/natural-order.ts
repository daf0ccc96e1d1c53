// How the writer's labels sort wherever a list follows them (timeline markers, chapter titles in
// the cross-reference): runs of digits compare as numbers, so "Day 2" < "Day 10" < "Year 1204",
// and the rest as text in the writer's locale, ignoring case. Labels that compare equal keep
// their order (Array.prototype.sort is stable).

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'accent' });

export function compareLabels(a: string, b: string): number {
  return collator.compare(a, b);
}
