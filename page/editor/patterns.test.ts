// Typed patterns, typographic substitutions and the keys of the writing area, driven as the
// browser drives them: each character through the editor's text-input handling, keys through
// its key handling.
import { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { serializeContent } from './content-format';
import { editorExtensions } from './extensions';

let editor: Editor;

function typeText(text: string) {
  for (const ch of text) {
    const { view } = editor;
    const { from, to } = view.state.selection;
    const handled = view.someProp('handleTextInput', (f) => f(view, from, to, ch, () => view.state.tr.insertText(ch, from, to)));
    if (!handled) view.dispatch(view.state.tr.insertText(ch, from, to));
  }
}

function press(key: string, mods: { ctrl?: boolean; shift?: boolean; alt?: boolean } = {}) {
  const { view } = editor;
  const event = new KeyboardEvent('keydown', { key, ctrlKey: !!mods.ctrl, shiftKey: !!mods.shift, altKey: !!mods.alt });
  const handled = view.someProp('handleKeyDown', (f) => f(view, event));
  if (!handled && key === 'Backspace') {
    const { from, to, empty } = view.state.selection;
    view.dispatch(view.state.tr.delete(empty ? from - 1 : from, to));
  }
  return handled;
}

function start(html: string) {
  editor.commands.setContent(html);
  editor.commands.focus('end');
}

function out() {
  return serializeContent(editor.state.doc);
}

beforeEach(() => {
  editor = new Editor({ extensions: editorExtensions() });
});
afterEach(() => editor.destroy());

describe('typed patterns at the start of a paragraph', () => {
  const cases: [typed: string, html: string][] = [
    ['# Title', '<h1>Title</h1>'],
    ['## Part', '<h2>Part</h2>'],
    ['### Scene', '<h3>Scene</h3>'],
    ['#### Four', '<p>#### Four</p>'],
    ['- item', '<ul><li><p>item</p></li></ul>'],
    ['+ item', '<ul><li><p>item</p></li></ul>'],
    ['* item', '<ul><li><p>item</p></li></ul>'],
    ['1. first', '<ol><li><p>first</p></li></ol>'],
    ['7. seventh', '<ol start="7"><li><p>seventh</p></li></ol>'],
    ['> quoted', '<blockquote><p>quoted</p></blockquote>'],
    ['---', '<hr><p></p>'],
    ['___ ', '<hr><p></p>'],
    ['*** ', '<hr><p></p>'],
  ];
  it.each(cases)('%j gives %s', (typed, html) => {
    start('<p></p>');
    typeText(typed);
    expect(out()).toBe(html);
  });

  it('joins a numbered item to the list above when it continues the count', () => {
    start('<ol><li><p>a</p></li><li><p>b</p></li></ol><p></p>');
    typeText('3. c');
    expect(out()).toBe('<ol><li><p>a</p></li><li><p>b</p></li><li><p>c</p></li></ol>');
  });

  it('starts a new list when the number does not continue the count', () => {
    start('<ol><li><p>a</p></li></ol><p></p>');
    typeText('5. e');
    expect(out()).toBe('<ol><li><p>a</p></li></ol><ol start="5"><li><p>e</p></li></ol>');
  });

  it('leaves patterns alone in the middle of a paragraph', () => {
    start('<p>Some</p>');
    typeText(' # - > 1. ');
    expect(out()).toBe('<p>Some # - &gt; 1. </p>');
  });
});

describe('inline marks from typed markers', () => {
  const cases: [typed: string, html: string][] = [
    ['**bold**', '<p><strong>bold</strong></p>'],
    ['__bold__', '<p><strong>bold</strong></p>'],
    ['*it*', '<p><em>it</em></p>'],
    ['_it_', '<p><em>it</em></p>'],
    ['~~gone~~', '<p><s>gone</s></p>'],
    ['a **b**', '<p>a <strong>b</strong></p>'],
    ['a**b**', '<p>a**b**</p>'],
  ];
  it.each(cases)('%j gives %s', (typed, html) => {
    start('<p></p>');
    typeText(typed);
    expect(out()).toBe(html);
  });
});

describe('pasted text', () => {
  // The simulated page has no clipboard events; the editor only needs to build one.
  const g = globalThis as Record<string, unknown>;
  g.DataTransfer ??= class {
    private data = new Map<string, string>();
    setData(type: string, value: string) {
      this.data.set(type, value);
    }
    getData(type: string) {
      return this.data.get(type) ?? '';
    }
  };
  g.ClipboardEvent ??= class extends Event {
    clipboardData: unknown;
    constructor(type: string, init: { clipboardData?: unknown } = {}) {
      super(type);
      this.clipboardData = init.clipboardData ?? null;
    }
  };

  const cases: [pasted: string, html: string][] = [
    ['a **bold** and *it* and ~~old~~ word', '<p>a <strong>bold</strong> and <em>it</em> and <s>old</s> word</p>'],
    ['__strong__ _em_', '<p><strong>strong</strong> <em>em</em></p>'],
  ];
  it.each(cases)('%j gets the same inline patterns as typed text', (pasted, html) => {
    const host = document.createElement('div');
    document.body.append(host);
    editor.destroy();
    editor = new Editor({ element: host, extensions: editorExtensions(), content: '<p></p>' });
    editor.commands.focus('end');
    const data = new (g.DataTransfer as new () => { setData(t: string, v: string): void })();
    data.setData('text/plain', pasted);
    const event = new (g.ClipboardEvent as new (t: string, i: object) => Event)('paste', { clipboardData: data });
    editor.view.dom.dispatchEvent(event);
    expect(out()).toBe(html);
    host.remove();
  });
});

describe('the horizontal rule command', () => {
  it('puts the caret in a new paragraph after the rule when none follows', () => {
    start('<p>ab</p>');
    editor.commands.setHorizontalRule();
    typeText('c');
    expect(out()).toBe('<p>ab</p><hr><p>c</p>');
  });

  it('puts the caret in the paragraph that follows', () => {
    start('<p>ab</p><p>next</p>');
    editor.commands.setTextSelection(3);
    editor.commands.setHorizontalRule();
    typeText('>');
    expect(out()).toBe('<p>ab</p><hr><p>&gt;next</p>');
  });
});

describe('typographic substitutions', () => {
  const cases: [typed: string, text: string][] = [
    ['a--b', 'a—b'],
    ['wait...', 'wait…'],
    ['"Hi," she said', '“Hi,” she said'],
    ['("quoted")', '(“quoted”)'],
    ["'tis Tom's", '‘tis Tom’s'],
    ['"\'inner\'"', '“‘inner’”'],
    ['<- and ->', '← and →'],
    ['(c) (tm) (sm) (r)', '© ™ ℠ ®'],
    ['(C)', '(C)'],
    ['1/2 1/4 3/4 ', '½ ¼ ¾ '],
    ['a1/2 ', 'a1/2 '],
    ['+/- != << >>', '± ≠ « »'],
    ['3x4 and 5 * 6', '3×4 and 5 × 6'],
    ['m^2 m^3', 'm² m³'],
  ];
  it.each(cases)('%j becomes %j', (typed, text) => {
    start('<p></p>');
    typeText(typed);
    expect(editor.state.doc.textContent).toBe(text);
  });
});

describe('Backspace right after a pattern gives the typed characters back', () => {
  const cases: [typed: string, html: string][] = [
    ['--', '<p>--</p>'],
    ['...', '<p>...</p>'],
    ['"', '<p>"</p>'],
    ['(c)', '<p>(c)</p>'],
    ['## ', '<p>## </p>'],
    ['- ', '<p>- </p>'],
    ['> ', '<p>&gt; </p>'],
    ['---', '<p>—-</p>'],
    ['**b**', '<p>**b**</p>'],
  ];
  it.each(cases)('%j then Backspace', (typed, html) => {
    start('<p></p>');
    typeText(typed);
    press('Backspace');
    expect(out()).toBe(html);
  });

  it('only right after: a later Backspace deletes a character', () => {
    start('<p></p>');
    typeText('a--b');
    press('Backspace');
    expect(editor.state.doc.textContent).toBe('a—');
  });
});

describe('keys', () => {
  const select = (html: string) => {
    start(html);
    const { doc } = editor.state;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(doc, 1, doc.content.size - 1)));
  };

  const marks: [name: string, key: string, mods: { ctrl?: boolean; shift?: boolean; alt?: boolean }, html: string][] = [
    ['Ctrl+B', 'b', { ctrl: true }, '<p><strong>word</strong></p>'],
    ['Ctrl+I', 'i', { ctrl: true }, '<p><em>word</em></p>'],
    ['Ctrl+U', 'u', { ctrl: true }, '<p><u>word</u></p>'],
    ['Ctrl+Shift+S', 's', { ctrl: true, shift: true }, '<p><s>word</s></p>'],
    ['Ctrl+Alt+1', '1', { ctrl: true, alt: true }, '<h1>word</h1>'],
    ['Ctrl+Alt+2', '2', { ctrl: true, alt: true }, '<h2>word</h2>'],
    ['Ctrl+Alt+3', '3', { ctrl: true, alt: true }, '<h3>word</h3>'],
    ['Ctrl+Shift+8', '8', { ctrl: true, shift: true }, '<ul><li><p>word</p></li></ul>'],
    ['Ctrl+Shift+7', '7', { ctrl: true, shift: true }, '<ol><li><p>word</p></li></ol>'],
    ['Ctrl+Shift+B', 'b', { ctrl: true, shift: true }, '<blockquote><p>word</p></blockquote>'],
    ['Ctrl+Shift+E', 'e', { ctrl: true, shift: true }, '<p style="text-align: center">word</p>'],
    ['Ctrl+Shift+R', 'r', { ctrl: true, shift: true }, '<p style="text-align: right">word</p>'],
    ['Ctrl+Shift+J', 'j', { ctrl: true, shift: true }, '<p style="text-align: justify">word</p>'],
  ];
  it.each(marks)('%s', (_name, key, mods, html) => {
    select('<p>word</p>');
    press(key, mods);
    expect(out()).toBe(html);
  });

  it('Ctrl+Alt+1 on a level-1 heading and Ctrl+Alt+0 make paragraphs again', () => {
    select('<h1>word</h1>');
    press('1', { ctrl: true, alt: true });
    expect(out()).toBe('<p>word</p>');
    select('<h2>word</h2>');
    press('0', { ctrl: true, alt: true });
    expect(out()).toBe('<p>word</p>');
  });

  it('Ctrl+Shift+L aligns a centred block left', () => {
    select('<h2 style="text-align: center">word</h2>');
    expect(press('l', { ctrl: true, shift: true })).toBe(true);
    expect(out()).toBe('<h2 style="text-align: left">word</h2>');
  });

  it('Shift+Enter and Ctrl+Enter break the line inside the block', () => {
    start('<p>ab</p>');
    press('Enter', { shift: true });
    typeText('c');
    press('Enter', { ctrl: true });
    expect(out()).toBe('<p>ab<br>c<br></p>');
  });

  it('Tab nests a list item and Shift+Tab lifts it', () => {
    start('<ul><li><p>a</p></li><li><p>b</p></li></ul>');
    press('Tab');
    expect(out()).toBe('<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul>');
    press('Tab', { shift: true });
    expect(out()).toBe('<ul><li><p>a</p></li><li><p>b</p></li></ul>');
  });

  it('Enter in an empty item moves it out one level, then out of the list', () => {
    start('<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul>');
    press('Enter');
    press('Enter');
    expect(out()).toBe('<ul><li><p>a</p><ul><li><p>b</p></li></ul></li><li><p></p></li></ul>');
    press('Enter');
    expect(out()).toBe('<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul><p></p>');
  });

  it('Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo', () => {
    start('<p></p>');
    typeText('abc');
    press('z', { ctrl: true });
    expect(out()).toBe('<p></p>');
    press('y', { ctrl: true });
    expect(out()).toBe('<p>abc</p>');
    press('z', { ctrl: true });
    press('z', { ctrl: true, shift: true });
    expect(out()).toBe('<p>abc</p>');
  });
});

describe("typing through the editor's own insertion", () => {
  const keypress = (key: string, init: KeyboardEventInit = {}) => {
    const { view } = editor;
    const event = new KeyboardEvent('keypress', { key, ...init });
    return view.someProp('handleKeyPress', (f) => f(view, event)) ?? false;
  };

  it('inserts each character as a transaction and runs the typed patterns', () => {
    start('<p></p>');
    for (const ch of '## Storm--coming...') expect(keypress(ch)).toBe(true);
    expect(out()).toBe('<h2>Storm—coming…</h2>');
    press('Backspace');
    expect(out()).toBe('<h2>Storm—coming...</h2>');
  });

  it('types over a selection inside one paragraph, keeping its marks', () => {
    start('<p><strong>bold</strong> tail</p>');
    editor.commands.setTextSelection({ from: 2, to: 4 });
    keypress('X');
    expect(out()).toBe('<p><strong>bXd</strong> tail</p>');
  });

  it('leaves Enter, shortcuts and composition to the browser', () => {
    start('<p>a</p>');
    expect(keypress('Enter')).toBe(false);
    expect(keypress('b', { ctrlKey: true })).toBe(false);
    expect(keypress('b', { metaKey: true })).toBe(false);
    expect(keypress('é', { isComposing: true })).toBe(false);
    expect(keypress('€', { ctrlKey: true, altKey: true })).toBe(true);
    expect(out()).toBe('<p>a€</p>');
  });
});

describe('the placeholder', () => {
  it('marks the only paragraph of an empty document, and nothing once there is text', () => {
    const host = document.createElement('div');
    document.body.append(host);
    const shown = new Editor({ element: host, extensions: editorExtensions(), content: '' });
    const first = host.querySelector('p')!;
    expect(first.classList.contains('is-editor-empty')).toBe(true);
    expect(first.getAttribute('data-placeholder')).toBe('Begin your scene…');
    const marked = (html: string) => {
      shown.commands.setContent(html);
      return [...host.querySelectorAll('.ProseMirror > *')].map((el) => el.classList.contains('is-editor-empty'));
    };
    expect(marked('<p>text</p><p></p>')).toEqual([false, false]);
    expect(marked('<p></p><p>text</p>')).toEqual([false, false]);
    expect(marked('<p></p><p></p>')).toEqual([true, false]);
    expect(marked('<hr><p></p>')).toEqual([false, false]);
    expect(marked('')).toEqual([true]);
    shown.setEditable(false);
    expect(host.querySelector('.is-editor-empty')).toBeNull();
    shown.destroy();
  });
});
