import { Editor } from '@tiptap/core';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { parseContent, parseWithGeneralRules, serializeContent } from './content-format';
import { editorExtensions, sceneSchema } from './extensions';

// The importer's scenes (tests/data/import_scenes.json, produced exactly so by the core's tests)
// open in the editor and are written back unchanged: an imported scene is not "changed" by
// merely opening it, and its stored count stays the editor's.
const table = JSON.parse(readFileSync(resolve(__dirname, '../../tests/data/import_scenes.json'), 'utf8')) as {
  cases: { name: string; scenes: string[] }[];
};
const scenes = table.cases.flatMap((c) => c.scenes.map((html, i) => [`${c.name} (scene ${i + 1})`, html] as const));

describe('imported scene text in the editor', () => {
  it.each(scenes)('%s reads back as stored', (_name, html) => {
    const schema = sceneSchema();
    expect(serializeContent(parseContent(html, schema))).toBe(html);
    expect(serializeContent(parseWithGeneralRules(html, schema))).toBe(html);
  });

  it('loads into a live editor and serialises to the stored text', () => {
    const editor = new Editor({ extensions: editorExtensions() });
    for (const [, html] of scenes) {
      editor.commands.setContent(html);
      expect(serializeContent(editor.state.doc)).toBe(html);
    }
    editor.destroy();
  });
});
