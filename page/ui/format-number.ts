const grouping = new Intl.NumberFormat();

/** A number with the digit grouping of the writer's locale (12,345 in English). */
export function formatNumber(value: number): string {
  return grouping.format(value);
}
