// Typewriter mode keeps the line being written in the middle of the writing area. Each change
// asks for centring; centring happens at the next display refresh, and further requests before
// then are dropped. Moving the caret without changing the text does not centre. While the mode is
// on, the area and its text are also watched: when either changes size (a panel or the toolbar
// laid out anew, lines wrapped again, the window resized), the line moves, so it is centred again.
import type { EditorView } from '@tiptap/pm/view';
import { scrollMotion } from '@/ui';

export interface Frames {
  request(run: () => void): number;
  cancel(handle: number): void;
}

const browserFrames: Frames = {
  request: (run) => requestAnimationFrame(run),
  cancel: (handle) => cancelAnimationFrame(handle),
};

/** Calls back when any of the watched elements changes size; `stop` ends the watch. */
export type SizeWatch = (elements: Element[], changed: () => void) => { stop(): void };

const browserSizeWatch: SizeWatch = (elements, changed) => {
  if (typeof ResizeObserver !== 'function') return { stop: () => undefined };
  const observer = new ResizeObserver(() => changed());
  for (const element of elements) observer.observe(element);
  return { stop: () => observer.disconnect() };
};

export class TypewriterScroller {
  private frame: number | null = null;

  constructor(
    private readonly view: () => EditorView | null,
    private readonly area: () => HTMLElement | null,
    private readonly frames: Frames = browserFrames,
    private readonly sizeWatch: SizeWatch = browserSizeWatch,
  ) {}

  /** Centres again whenever one of the elements changes size, until the returned stop is called. */
  follow(elements: (Element | null)[]): () => void {
    return this.sizeWatch(
      elements.filter((element): element is Element => element !== null),
      () => this.request(),
    ).stop;
  }

  /** Centres at the next display refresh; repeated requests before then are one. */
  request(): void {
    if (this.frame !== null) return;
    this.frame = this.frames.request(() => {
      this.frame = null;
      this.centre();
    });
  }

  cancel(): void {
    if (this.frame !== null) this.frames.cancel(this.frame);
    this.frame = null;
  }

  /** Scrolls smoothly so that the caret's line sits at half the area's visible height. */
  centre(): void {
    const view = this.view();
    const area = this.area();
    if (!view || !area) return;
    let caretTop: number;
    try {
      caretTop = view.coordsAtPos(view.state.selection.head).top;
    } catch {
      return; // the caret cannot be measured (not laid out): nothing to do
    }
    if (!Number.isFinite(caretTop)) return;
    const position = caretTop - area.getBoundingClientRect().top + area.scrollTop;
    area.scrollTo({ top: position - area.clientHeight / 2, behavior: scrollMotion() });
  }
}
