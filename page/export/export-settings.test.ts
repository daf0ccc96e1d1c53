import { describe, expect, it } from 'vitest';
import { defaultExportSettings, type ExportSettings } from '@/lib/records';
import { isRowEnabled, readSetting, settingsLayout, withSetting, type ToggleRow } from './export-settings';

const row = (label: string) => settingsLayout.find((i): i is ToggleRow => i.kind === 'toggle' && i.label === label)!;

describe('export settings', () => {
  it('are laid out in groups, with the grouped switches indented', () => {
    const lines = settingsLayout.map((item) =>
      item.kind === 'divider' ? '---' : item.kind === 'heading' ? `# ${item.text}` : `${item.indented ? '  ' : ''}${item.label}`,
    );
    expect(lines).toEqual([
      'Cover photo page',
      '---',
      '# Title Page',
      '  Show genre',
      '---',
      'Table of contents',
      '---',
      '# Header',
      '  Show header',
      '  Story title',
      '  Genre',
      '---',
      '# Footer',
      '  Author name',
      '  Page number',
      '---',
      'Show part names',
      '---',
      '# Scene Details',
      '  Include scene details',
      '  Scene name',
      '  POV character',
      '  Location',
      '  Timeline marker',
      '---',
      'Comments (Word document only)',
    ]);
  });

  it('changing a top-level switch replaces only that field', () => {
    const next = withSetting(defaultExportSettings, 'includeTableOfContents', false);
    expect(next).toEqual({ ...defaultExportSettings, includeTableOfContents: false });
    expect(defaultExportSettings.includeTableOfContents).toBe(true);
  });

  it('changing a nested switch copies its group with that one field replaced', () => {
    const next = withSetting(defaultExportSettings, 'sceneDetails.showLocation', false);
    expect(next.sceneDetails).toEqual({ ...defaultExportSettings.sceneDetails, showLocation: false });
    expect(next.sceneDetails).not.toBe(defaultExportSettings.sceneDetails);
    expect(defaultExportSettings.sceneDetails.showLocation).toBe(true);
    expect(next.header).toEqual(defaultExportSettings.header);
  });

  it('a group missing from stored settings reads as off and is created by a change', () => {
    const partial = { includeCoverPage: true } as unknown as ExportSettings;
    expect(readSetting(partial, 'header.enabled')).toBe(false);
    expect(readSetting(partial, 'showParts')).toBe(false);
    expect(withSetting(partial, 'header.showGenre', true)).toEqual({ includeCoverPage: true, header: { showGenre: true } });
  });

  it('switching the header off greys out its story title and genre but keeps their values', () => {
    const off = withSetting(defaultExportSettings, 'header.enabled', false);
    for (const label of ['Story title', 'Genre']) {
      expect(isRowEnabled(off, row(label))).toBe(false);
      expect(readSetting(off, row(label).key)).toBe(true);
    }
    expect(isRowEnabled(off, row('Show header'))).toBe(true);
    expect(isRowEnabled(off, row('Scene name'))).toBe(true);
    const on = withSetting(off, 'header.enabled', true);
    expect(on).toEqual(defaultExportSettings);
    expect(isRowEnabled(on, row('Story title'))).toBe(true);
  });

  it('scene detail lines depend on "Include scene details"', () => {
    const off = withSetting(defaultExportSettings, 'sceneDetails.enabled', false);
    expect(['Scene name', 'POV character', 'Location', 'Timeline marker'].map((l) => isRowEnabled(off, row(l)))).toEqual([
      false,
      false,
      false,
      false,
    ]);
  });
});
