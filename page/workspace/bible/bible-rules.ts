// What the character and location editors store: the choice lists, and the fields a form turns
// into (a trimmed, non-empty name; null for every empty optional text, which is kept as typed).
import type { CharacterFields, LocationFields } from '@/lib/records';
import type { BadgeVariant } from '@/ui';

export interface Choice {
  label: string;
  value: string | null;
}

export const ROLE_CHOICES: Choice[] = [
  { label: 'No role', value: null },
  { label: 'Protagonist', value: 'protagonist' },
  { label: 'Antagonist', value: 'antagonist' },
  { label: 'Supporting', value: 'supporting' },
  { label: 'Minor', value: 'minor' },
];

export const LOCATION_TYPE_CHOICES: Choice[] = [
  { label: 'No type', value: null },
  { label: 'City', value: 'city' },
  { label: 'Building', value: 'building' },
  { label: 'Region', value: 'region' },
  { label: 'World / Realm', value: 'world' },
  { label: 'Other', value: 'other' },
];

/** The badge colour of a stored role: protagonist indigo, antagonist red, the others grey. */
export function roleVariant(role: string): BadgeVariant {
  if (role === 'protagonist') return 'info';
  if (role === 'antagonist') return 'danger';
  return 'default';
}

/** A form's texts by field name; the image is a data URL or null. */
export type FormValues = Record<string, string> & { name: string };

const orNull = (text: string | undefined) => (text ? text : null);

/** The fields to store, or null when the name is blank (nothing is saved then). */
export function characterFields(form: FormValues, image: string | null): (CharacterFields & { name: string }) | null {
  const name = form.name.trim();
  if (!name) return null;
  return {
    name,
    role: orNull(form.role),
    description: orNull(form.description),
    personality: orNull(form.personality),
    backstory: orNull(form.backstory),
    notes: orNull(form.notes),
    image,
  };
}

export function locationFields(form: FormValues, image: string | null): (LocationFields & { name: string }) | null {
  const name = form.name.trim();
  if (!name) return null;
  return { name, type: orNull(form.type), description: orNull(form.description), notes: orNull(form.notes), image };
}
