// Typewriter mode keeps the line being written in the middle of the writing area. Each change
// asks for centring; centring happens at the next display refresh, and further requests before
// then are dropped. Moving the caret without changing the text does not centre.
import type { EditorView } from '@tiptap/pm/view';
import { scrollMotion } from '@/ui/motion';

export interface Frames {
  request(run: () => void): number;
  cancel(handle: number): void;
}

const browserFrames: Frames = {
  request: (run) => requestAnimationFrame(run),
  cancel: (handle) => cancelAnimationFrame(handle),
};

export class TypewriterScroller {
  private frame: number | null = null;

  constructor(
    private readonly view: () => EditorView | null,
    private readonly area: () => HTMLElement | null,
    private readonly frames: Frames = browserFrames,
  ) {}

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
