import { createContext, useContext } from 'react';

export type DragKind = 'chapter' | 'scene';

export interface DropTargetRef {
  kind: 'chapter' | 'scene' | 'chapter-area' | 'part-area';
  id: string;
}

/** What the rows of one navigator share: the story, what is being dragged, per-chapter panel state. */
export interface NavigatorState {
  storyId: string;
  activeSceneId: string | null;
  /** What is being dragged, if anything: each row accepts only drops that can do something. */
  dragKind: DragKind | null;
  /** The drop target under the dragged item. */
  over: DropTargetRef | null;
  /** While a chapter is dragged, how far a row (see chapter-preview) stands moved, in px. */
  shiftOf(row: string): number;
  /**
   * Whether a scene's row takes part in drags: rows near the visible part of the panel, the row
   * holding the keyboard focus and the dragged one. The others are drawn alike but without the
   * drag machinery, which a long chapter's drop would otherwise redraw row by row.
   */
  isLive(sceneId: string): boolean;
  /** Follows a scene row's element for `isLive`. */
  observeRow(el: Element | null, sceneId: string): void;
  /** The control a row that has just become live gives the focus back to (see SceneRow). */
  focusAfterLive: { current: { sceneId: string; control: string } | null };
  isCollapsed(chapterId: string): boolean;
  toggleCollapsed(chapterId: string, collapsed?: boolean): void;
  detailsOpen(chapterId: string): boolean;
  /** The open details panel's height, kept for the rows' places while the chapter is not drawn. */
  reportDetailsHeight(chapterId: string, px: number): void;
  toggleDetails(chapterId: string): void;
}

export const NavigatorContext = createContext<NavigatorState | null>(null);

export function useNavigator(): NavigatorState {
  const state = useContext(NavigatorContext);
  if (!state) throw new Error('useNavigator outside StructureNavigator');
  return state;
}

/** The sortable list of one chapter's scenes. */
export function sceneListId(chapterId: string): string {
  return `scenes-${chapterId}`;
}
