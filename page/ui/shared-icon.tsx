// An icon drawn many times on one screen (a thousand cards): each copy is an <svg> with one
// <use> of a symbol defined once, two elements instead of the icon's whole drawing.
import type { LucideIcon } from 'lucide-react';
import type { ReactElement } from 'react';

/** The symbol behind `sharedIcon` copies; render it once on the screen that uses them. */
export function SharedIconSymbols({ icons }: { icons: Record<string, LucideIcon> }): ReactElement {
  return (
    <svg width="0" height="0" className="absolute" aria-hidden="true" focusable="false">
      {Object.entries(icons).map(([id, Icon]) => (
        <symbol key={id} id={id} viewBox="0 0 24 24">
          <Icon size={24} />
        </symbol>
      ))}
    </svg>
  );
}

/** One copy of the symbol `id`, coloured by the text colour around it. */
export function SharedIcon({ id, size }: { id: string; size: number }) {
  return (
    <svg width={size} height={size} aria-hidden="true" focusable="false">
      <use href={`#${id}`} />
    </svg>
  );
}
