// The window-wide keys, installed once at start. Each reads the current state through the
// getters it is given, so it never acts on a stale view.

const TEXT_INPUT_TYPES = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number', '']);

/** Whether a key pressed with this focus is typed into something: a text field, a text area or the editor. */
export function isTypingTarget(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el || typeof el.tagName !== 'string') return false;
  if (el.isContentEditable || el.closest?.('[contenteditable="true"], [contenteditable=""]')) return true;
  if (el.tagName === 'TEXTAREA') return true;
  if (el.tagName === 'INPUT') return TEXT_INPUT_TYPES.has((el as HTMLInputElement).type);
  return false;
}

export interface GlobalKeyActions {
  toggleFocusMode(): void;
  toggleTypewriterMode(): void;
  /** Ctrl+Shift+F: only while a story is open; returns false elsewhere so the key is left alone. */
  toggleSearch(): boolean;
  toggleShortcuts(): void;
  /** Ctrl+Shift+G: the goal session's form. */
  toggleGoalForm(): void;
}

export function handleGlobalKey(event: KeyboardEvent, actions: GlobalKeyActions): void {
  const key = event.key;
  if (key === 'F11') {
    event.preventDefault();
    actions.toggleFocusMode();
    return;
  }
  if (event.ctrlKey && event.shiftKey && !event.altKey) {
    const letter = key.toLowerCase();
    if (letter === 't') {
      event.preventDefault();
      actions.toggleTypewriterMode();
      return;
    }
    if (letter === 'g') {
      event.preventDefault();
      actions.toggleGoalForm();
      return;
    }
    if (letter === 'f') {
      if (actions.toggleSearch()) event.preventDefault();
      return;
    }
  }
  if (key === '?' && !event.ctrlKey && !event.metaKey && !isTypingTarget(event.target)) {
    actions.toggleShortcuts();
  }
}

/** Listens on the whole window; returns the function that stops listening. */
export function installGlobalKeys(actions: GlobalKeyActions, target: Window = window): () => void {
  const listener = (event: KeyboardEvent) => handleGlobalKey(event, actions);
  target.addEventListener('keydown', listener);
  return () => target.removeEventListener('keydown', listener);
}
