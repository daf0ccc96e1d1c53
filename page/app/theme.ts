// The theme is a mark on the document's root element: "dark" or "sepia", none for light. Every
// screen's palette follows the mark (Tailwind's dark variant; in sepia the palette's custom properties and theme.css).
export type Theme = 'light' | 'dark' | 'sepia';

export function applyTheme(theme: string | undefined, root: HTMLElement = document.documentElement): void {
  // Both marks go first, so the sepia palette never lingers under the dark one.
  root.classList.remove('dark', 'sepia');
  if (theme === 'dark') root.classList.add('dark');
  else if (theme === 'sepia') root.classList.add('sepia');
}
