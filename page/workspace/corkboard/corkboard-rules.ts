// How the corkboard reads a scene: the colour of its mood strip and its chapter's scene count.

export type MoodColour = 'none' | 'red' | 'pink' | 'yellow' | 'blue' | 'orange' | 'purple' | 'indigo';

// Tried in this order: the first word the mood contains wins.
const MOOD_WORDS: Array<[string, MoodColour]> = [
  ['tense', 'red'],
  ['romantic', 'pink'],
  ['comedic', 'yellow'],
  ['sad', 'blue'],
  ['action', 'orange'],
  ['mysterious', 'purple'],
];

export function moodColour(mood: string | null | undefined): MoodColour {
  if (!mood) return 'none';
  const text = mood.toLowerCase();
  return MOOD_WORDS.find(([word]) => text.includes(word))?.[1] ?? 'indigo';
}

export const MOOD_STRIP_CLASS: Record<MoodColour, string> = {
  none: 'bg-gray-200 dark:bg-gray-700',
  red: 'bg-red-500',
  pink: 'bg-pink-400',
  yellow: 'bg-yellow-400',
  blue: 'bg-blue-500',
  orange: 'bg-orange-500',
  purple: 'bg-purple-500',
  indigo: 'bg-indigo-500',
};

export function sceneCountLabel(count: number): string {
  return `${count} ${count === 1 ? 'scene' : 'scenes'}`;
}
