// A chapter's words against its word target, as the navigator and the corkboard show them. Pure.
const grouping = new Intl.NumberFormat('en-GB');

export interface ChapterTargetProgress {
  /** 0 to 100. */
  percent: number;
  reached: boolean;
  /** "1,200 of 4,000 words", for the progress bar's name. */
  label: string;
}

/** Nothing for a chapter without a target (0, absent or not a number). */
export function chapterTargetProgress(words: number | null, target: number | undefined): ChapterTargetProgress | null {
  if (!target || !(target > 0)) return null;
  const w = Math.max(0, words ?? 0);
  return {
    percent: Math.min(100, Math.floor((w / target) * 100)),
    reached: w >= target,
    label: `${grouping.format(w)} of ${grouping.format(target)} words`,
  };
}

/** The target field's text as a target: 0 (none) for empty or not a whole number of words. */
export function chapterTargetOf(text: string): number {
  const n = Number.parseInt(text.trim(), 10);
  return Number.isFinite(n) && n > 0 ? n : 0;
}
