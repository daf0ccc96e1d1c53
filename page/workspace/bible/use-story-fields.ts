import type { BibleField } from '@/lib/records';
import { useLibrary } from '@/lib/stores';
import { readFields } from './own-fields';
import { useMemo } from 'react';

/** The open story's own fields for characters or locations, in the story's order. */
export function useStoryFields(table: 'characters' | 'locations'): BibleField[] {
  const text = useLibrary((s) => {
    const story = s.stories.find((x) => x.id === s.activeStoryId);
    return table === 'characters' ? story?.character_fields : story?.location_fields;
  });
  return useMemo(() => readFields(text), [text]);
}
