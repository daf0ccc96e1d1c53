/** Adds a typed tag: trimmed and in lower case; empty text and a tag already there are ignored. */
export function addTag(tags: string[], text: string): string[] {
  const tag = text.trim().toLowerCase();
  if (!tag || tags.includes(tag)) return tags;
  return [...tags, tag];
}
