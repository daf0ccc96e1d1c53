// The export switches as the Settings tab lays them out, and how one change becomes the new
// `exportSettings` handed to the settings store (which replaces that key whole).
import type { ExportSettings } from '@/lib/records';

// The print book's group holds choices, not switches (book-settings.ts).
type Groups = Exclude<
  {
    [G in keyof ExportSettings]: ExportSettings[G] extends object ? G : never;
  }[keyof ExportSettings],
  'book'
>;
type TopLevel = { [K in keyof ExportSettings]: ExportSettings[K] extends boolean ? K : never }[keyof ExportSettings];
type Nested = { [G in Groups]: `${G}.${keyof ExportSettings[G] & string}` }[Groups];

/** A switch's place in `ExportSettings`: a top-level field or "group.field". */
export type SettingKey = TopLevel | Nested;

export interface ToggleRow {
  kind: 'toggle';
  key: SettingKey;
  label: string;
  indented?: boolean;
  /** The group's master switch: while it is off this row is greyed out and cannot be changed. */
  dependsOn?: SettingKey;
}

export type SettingsItem = ToggleRow | { kind: 'divider' } | { kind: 'heading'; text: string };

const toggle = (key: SettingKey, label: string, extra: Partial<ToggleRow> = {}): ToggleRow => ({ kind: 'toggle', key, label, ...extra });
const divider = { kind: 'divider' } as const;
const heading = (text: string) => ({ kind: 'heading', text }) as const;

export const settingsLayout: readonly SettingsItem[] = [
  toggle('includeCoverPage', 'Cover photo page'),
  divider,
  heading('Title Page'),
  toggle('titlePage.showGenre', 'Show genre', { indented: true }),
  divider,
  toggle('includeTableOfContents', 'Table of contents'),
  divider,
  heading('Header'),
  toggle('header.enabled', 'Show header', { indented: true }),
  toggle('header.showStoryTitle', 'Story title', { indented: true, dependsOn: 'header.enabled' }),
  toggle('header.showGenre', 'Genre', { indented: true, dependsOn: 'header.enabled' }),
  divider,
  heading('Footer'),
  toggle('footer.showAuthorName', 'Author name', { indented: true }),
  toggle('footer.showPageNumber', 'Page number', { indented: true }),
  divider,
  toggle('showParts', 'Show part names'),
  divider,
  heading('Scene Details'),
  toggle('sceneDetails.enabled', 'Include scene details', { indented: true }),
  toggle('sceneDetails.showSceneName', 'Scene name', { indented: true, dependsOn: 'sceneDetails.enabled' }),
  toggle('sceneDetails.showPovCharacter', 'POV character', { indented: true, dependsOn: 'sceneDetails.enabled' }),
  toggle('sceneDetails.showLocation', 'Location', { indented: true, dependsOn: 'sceneDetails.enabled' }),
  toggle('sceneDetails.showTimeline', 'Timeline marker', { indented: true, dependsOn: 'sceneDetails.enabled' }),
  divider,
  toggle('includeComments', 'Comments (Word document only)'),
];

type Loose = Record<string, unknown>;

/**
 * A switch's value. Stored settings written elsewhere may lack a group or a field; what is
 * missing reads as off, as the writers read it.
 */
export function readSetting(settings: ExportSettings | null | undefined, key: SettingKey): boolean {
  const [first, second] = key.split('.');
  const top = (settings as unknown as Loose | null | undefined)?.[first];
  if (second === undefined) return top === true;
  return (top as Loose | null | undefined)?.[second] === true;
}

/**
 * The settings with one switch changed: a nested switch's group is copied with that one field
 * replaced; everything else is carried over as it is.
 */
export function withSetting(settings: ExportSettings, key: SettingKey, value: boolean): ExportSettings {
  const [first, second] = key.split('.');
  const next: Loose = { ...(settings as unknown as Loose) };
  if (second === undefined) next[first] = value;
  else next[first] = { ...((next[first] as Loose | null | undefined) ?? {}), [second]: value };
  return next as unknown as ExportSettings;
}

/** The two export choices that are words rather than switches, with their options. */
export const choiceRows = [
  {
    key: 'pageSize',
    label: 'Page size',
    hint: 'For Word, the manuscript and OpenDocument. The PDF stays A4.',
    options: [
      { value: 'a4', label: 'A4' },
      { value: 'letter', label: 'US Letter' },
    ],
  },
  {
    key: 'manuscriptStyle',
    label: 'Italics in the manuscript',
    hint: 'Classic is Courier New; modern is Times New Roman.',
    options: [
      { value: 'classic', label: 'Underlined (classic)' },
      { value: 'modern', label: 'Italic (modern)' },
    ],
  },
] as const;

export type ChoiceKey = (typeof choiceRows)[number]['key'];

/** The settings with one choice changed. */
export function withChoice<K extends ChoiceKey>(settings: ExportSettings, key: K, value: ExportSettings[K]): ExportSettings {
  return { ...settings, [key]: value };
}

/** Whether a row can be changed: its master switch, if it has one, is on. */
export function isRowEnabled(settings: ExportSettings, row: ToggleRow): boolean {
  return row.dependsOn === undefined || readSetting(settings, row.dependsOn);
}
