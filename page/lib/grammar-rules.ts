// How the grammar checker's rules are named to the writer, in the editor's card and the settings.

/** A rule's name as the writer reads it: "TheirToThere" → "Their to there", "AOkHyphen" → "A ok hyphen". */
export function ruleLabel(rule: string): string {
  const words = rule
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/([A-Z])([A-Z][a-z])/g, '$1 $2')
    .split(' ');
  return words.map((word, i) => (i === 0 ? word : word.toLowerCase())).join(' ');
}
