// Scene statuses as the page shows them: the four built-in ones and the story's own labels (its
// `scene_labels` column, JSON text). A status naming a label the story no longer has reads as
// "To do", as the core counts it.
import type { Scene, Story } from './records';

export interface SceneStatusInfo {
  id: string;
  name: string;
  /** "#rrggbb"; the same in every theme, drawn as a dot beside text that carries the name. */
  colour: string;
}

export const BUILT_IN_STATUSES: SceneStatusInfo[] = [
  { id: 'to_do', name: 'To do', colour: '#9ca3af' },
  { id: 'first_draft', name: 'First draft', colour: '#3b82f6' },
  { id: 'revised', name: 'Revised', colour: '#f59e0b' },
  { id: 'final', name: 'Final', colour: '#10b981' },
];

const labelCache = new Map<string, SceneStatusInfo[]>();

/** The story's own labels; an unreadable column gives none. Parsed once per distinct text. */
export function storyLabels(story: Pick<Story, 'scene_labels'> | null | undefined): SceneStatusInfo[] {
  const text = story?.scene_labels ?? '[]';
  let labels = labelCache.get(text);
  if (!labels) {
    try {
      const parsed: unknown = JSON.parse(text);
      labels = Array.isArray(parsed)
        ? parsed.filter((l): l is SceneStatusInfo => !!l && typeof l.id === 'string' && typeof l.name === 'string' && typeof l.colour === 'string')
        : [];
    } catch {
      labels = [];
    }
    labelCache.set(text, labels);
  }
  return labels;
}

/** Every status a scene of the story may take, built-in ones first. */
export function statusChoices(story: Pick<Story, 'scene_labels'> | null | undefined): SceneStatusInfo[] {
  return [...BUILT_IN_STATUSES, ...storyLabels(story)];
}

export function sceneStatus(scene: Pick<Scene, 'status'>, story: Pick<Story, 'scene_labels'> | null | undefined): SceneStatusInfo {
  const id = scene.status || 'to_do';
  return statusChoices(story).find((s) => s.id === id) ?? BUILT_IN_STATUSES[0];
}
