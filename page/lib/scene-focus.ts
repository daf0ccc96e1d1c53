// A request to put the caret into a scene's text as soon as the editor shows that scene: the
// screens that create a scene ask, the editor view takes the request. There is one at a time; a
// later request replaces an earlier one, and opening another scene leaves it waiting unused.
// Page only, on the window's thread.
let pending: string | null = null;

/** Asks that the caret go into `sceneId`'s text when the editor next shows it. */
export function focusSceneWhenShown(sceneId: string): void {
  pending = sceneId;
}

/** True once for the scene asked for (the request is then gone), false for any other. */
export function takeSceneFocus(sceneId: string | null): boolean {
  if (sceneId === null || pending !== sceneId) return false;
  pending = null;
  return true;
}
