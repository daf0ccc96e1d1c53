// The find panel's current occurrence, tinted by a layer drawn behind the editor's text rather
// than by a mark in the document. Moving the tint changes no text and sets no editor state, so
// each letter typed in the query costs the same in a 50,000-word scene as in a short one.
import type { Editor } from '@tiptap/core';
import type { Transaction } from '@tiptap/pm/state';
import { useEffect, useLayoutEffect, useState } from 'react';
import { createPortal } from 'react-dom';

export interface TintRange {
  from: number;
  to: number;
}

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The range after a change of the document; null once its text is gone. */
export function mapTint(range: TintRange | null, tr: Transaction): TintRange | null {
  if (!range || !tr.docChanged) return range;
  const from = tr.mapping.map(range.from, 1);
  const to = tr.mapping.map(range.to, -1);
  return from < to ? { from, to } : null;
}

// The occurrence's line boxes, relative to the layer's container (which scrolls with the text).
function measure(editor: Editor, range: TintRange, container: HTMLElement): Box[] {
  const { view } = editor;
  const size = view.state.doc.content.size;
  if (range.to > size) return [];
  const start = view.domAtPos(range.from);
  const end = view.domAtPos(range.to);
  const dom = document.createRange();
  dom.setStart(start.node, start.offset);
  dom.setEnd(end.node, end.offset);
  if (typeof dom.getClientRects !== 'function') return []; // a document without layout
  const origin = container.getBoundingClientRect();
  return Array.from(dom.getClientRects())
    .filter((r) => r.width > 0 && r.height > 0)
    .map((r) => ({ left: r.left - origin.left, top: r.top - origin.top, width: r.width, height: r.height }));
}

/**
 * The tint layer, put into `container`: an element that holds the editor's text, scrolls with it
 * and is positioned and a stacking context of its own (the layer goes below its text).
 */
export function FindTint({ editor, range, container }: { editor: Editor; range: TintRange | null; container: HTMLElement | null }) {
  const [boxes, setBoxes] = useState<Box[]>([]);
  const [layoutChanges, setLayoutChanges] = useState(0);

  // Measured before the frame is painted, so the tint moves in the same frame as the counter.
  useLayoutEffect(() => {
    setBoxes(range && container ? measure(editor, range, container) : []);
  }, [editor, range, container, layoutChanges]);

  // The text reflowed (a resized window, a changed font, lines typed above): measured again.
  const shown = range !== null;
  useEffect(() => {
    if (!shown || editor.isDestroyed || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setLayoutChanges((n) => n + 1));
    observer.observe(editor.view.dom);
    return () => observer.disconnect();
  }, [editor, shown]);

  if (!container || !range || range.to > editor.state.doc.content.size) return null;
  return createPortal(
    <div
      aria-hidden
      data-testid="find-tint"
      data-text={editor.state.doc.textBetween(range.from, range.to, '\n')}
      className="velnor-find-tint"
    >
      {boxes.map((b, i) => (
        <div key={i} className="velnor-find-current" style={{ left: b.left, top: b.top, width: b.width, height: b.height }} />
      ))}
    </div>,
    container,
  );
}
