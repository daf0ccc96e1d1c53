import { describe, expect, it } from 'vitest';
import { Schema } from '@tiptap/pm/model';
import { EditorState } from '@tiptap/pm/state';
import { mapTint } from './find-tint';

const schema = new Schema({ nodes: { doc: { content: 'paragraph+' }, paragraph: { content: 'text*' }, text: {} } });
const doc = schema.node('doc', null, [schema.node('paragraph', null, [schema.text('The cat. Then the end.')])]);
// "Then" starts after "The cat. " (position 1 is the paragraph's first letter).
const then = { from: 10, to: 13 };

describe('the tint follows its text', () => {
  it.each([
    ['text typed before it moves it', (s: EditorState) => s.tr.insertText('A ', 1), { from: 12, to: 15 }],
    ['text typed after it leaves it', (s: EditorState) => s.tr.insertText('!', 20), then],
    ['its text deleted removes it', (s: EditorState) => s.tr.delete(9, 15), null],
    ['a change of the selection alone leaves it', (s: EditorState) => s.tr.setMeta('x', 1), then],
  ])('%s', (_, change, expected) => {
    const state = EditorState.create({ doc });
    expect(mapTint(then, change(state))).toEqual(expected);
  });
});
