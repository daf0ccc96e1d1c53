import { describe, expect, it, vi } from 'vitest';
import type { EditorView } from '@tiptap/pm/view';
import { TypewriterScroller, type Frames, type SizeWatch } from './typewriter';

function setup(caretTop: number | (() => number)) {
  const queued: (() => void)[] = [];
  const watched = { elements: [] as Element[], changed: null as (() => void) | null, stopped: false };
  const sizeWatch: SizeWatch = (elements, changed) => {
    Object.assign(watched, { elements, changed, stopped: false });
    return { stop: () => void (watched.stopped = true) };
  };
  const frames: Frames = { request: (run) => queued.push(run), cancel: () => undefined };
  const view = {
    state: { selection: { head: 5 } },
    coordsAtPos: () => ({ top: typeof caretTop === 'function' ? caretTop() : caretTop }),
  } as unknown as EditorView;
  const area = {
    scrollTop: 1000,
    clientHeight: 600,
    getBoundingClientRect: () => ({ top: 100 }),
    scrollTo: vi.fn(),
  } as unknown as HTMLElement & { scrollTo: ReturnType<typeof vi.fn> };
  const scroller = new TypewriterScroller(() => view, () => area, frames, sizeWatch);
  return { scroller, area, queued, watched };
}

describe('typewriter centring', () => {
  it("puts the caret's line at half the visible height, smoothly", () => {
    const { scroller, area } = setup(450);
    scroller.centre();
    // caret 450 - area top 100 + scrolled 1000 = 1350; minus half of 600.
    expect(area.scrollTo).toHaveBeenCalledWith({ top: 1050, behavior: 'smooth' });
  });

  it('centres once per display refresh however many changes ask', () => {
    const { scroller, area, queued } = setup(450);
    scroller.request();
    scroller.request();
    scroller.request();
    expect(queued).toHaveLength(1);
    expect(area.scrollTo).not.toHaveBeenCalled();
    queued[0]();
    expect(area.scrollTo).toHaveBeenCalledTimes(1);
    scroller.request();
    expect(queued).toHaveLength(2);
  });

  it('does nothing when the caret cannot be measured', () => {
    const { scroller, area } = setup(() => {
      throw new Error('not laid out');
    });
    expect(() => scroller.centre()).not.toThrow();
    expect(area.scrollTo).not.toHaveBeenCalled();
  });

  it('centres again when the area or its text changes size, until the watch stops', () => {
    let caretTop = 450;
    const { scroller, area, queued, watched } = setup(() => caretTop);
    const box = {} as Element;
    const stop = scroller.follow([area, null, box]);
    expect(watched.elements).toEqual([area, box]);
    // A panel laid out late moves the line 73 px down: the next frame puts it back in the middle.
    caretTop = 523;
    watched.changed?.();
    queued.shift()?.();
    expect(area.scrollTo).toHaveBeenLastCalledWith({ top: 1123, behavior: 'smooth' });
    stop();
    expect(watched.stopped).toBe(true);
  });
});
