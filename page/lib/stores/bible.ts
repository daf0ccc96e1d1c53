// The open story's characters, locations and world notes, mirrored from the core's
// StoryBibleStore through "bible" events.
import { call } from '../bridge';
import { createMirror, refreshMirror, useMirror, type Mirror } from '../store-mirror';
import type {
  BibleField,
  BibleTemplate,
  Character,
  CharacterFields,
  Location,
  LocationFields,
  Relationship,
  RelationshipFields,
  WorldNote,
  WorldNoteFields,
} from '../records';

export interface BibleState {
  characters: Character[];
  locations: Location[];
  worldNotes: WorldNote[];
  relationships: Relationship[];
  activeStoryId: string | null;
}

export const emptyBible: BibleState = { characters: [], locations: [], worldNotes: [], relationships: [], activeStoryId: null };

export function createBibleMirror(): Mirror<BibleState> {
  return createMirror<BibleState>('bible', emptyBible);
}

export const bibleMirror = createBibleMirror();

export function useBible(): BibleState;
export function useBible<T>(select: (state: BibleState) => T): T;
export function useBible<T>(select?: (state: BibleState) => T): BibleState | T {
  return select ? useMirror(bibleMirror, select) : useMirror(bibleMirror);
}

export async function refreshBibleMirror(mirror: Mirror<BibleState> = bibleMirror): Promise<void> {
  await refreshMirror(mirror, 'bible.snapshot');
}

export const bible = {
  load: (storyId: string) => call('bible.load', { storyId }),
  createCharacter: (storyId: string, fields: CharacterFields & { name: string }) => call('bible.createCharacter', { storyId, fields }),
  updateCharacter: (id: string, fields: CharacterFields) => call('bible.updateCharacter', { id, fields }),
  deleteCharacter: (id: string) => call('bible.deleteCharacter', { id }),
  createLocation: (storyId: string, fields: LocationFields & { name: string }) => call('bible.createLocation', { storyId, fields }),
  updateLocation: (id: string, fields: LocationFields) => call('bible.updateLocation', { id, fields }),
  deleteLocation: (id: string) => call('bible.deleteLocation', { id }),
  createWorldNote: (storyId: string, fields: WorldNoteFields & { title: string }) => call('bible.createWorldNote', { storyId, fields }),
  updateWorldNote: (id: string, fields: WorldNoteFields) => call('bible.updateWorldNote', { id, fields }),
  deleteWorldNote: (id: string) => call('bible.deleteWorldNote', { id }),
  renameCategory: (from: string, to: string) => call('bible.renameCategory', { from, to }),
  createRelationship: (storyId: string, fields: { from_character_id: string; to_character_id: string; kind: string; note?: string }) =>
    call('bible.createRelationship', { storyId, fields }),
  updateRelationship: (id: string, fields: RelationshipFields) => call('bible.updateRelationship', { id, fields }),
  deleteRelationship: (id: string) => call('bible.deleteRelationship', { id }),
  setFields: (storyId: string, table: 'characters' | 'locations', fields: Array<Partial<BibleField>>) =>
    call('bible.setFields', { storyId, table, fields }),
  templates: () => call('bible.templates'),
  saveTemplate: (template: Partial<BibleTemplate> & { name: string }) => call('bible.saveTemplate', { template }),
  deleteTemplate: (id: string) => call('bible.deleteTemplate', { id }),
  templateFromStory: (storyId: string, name: string) => call('bible.templateFromStory', { storyId, name }),
  applyTemplate: (storyId: string, templateId: string) => call('bible.applyTemplate', { storyId, templateId }),
};
