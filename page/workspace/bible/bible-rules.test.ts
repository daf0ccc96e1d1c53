import { describe, expect, it } from 'vitest';
import { characterFields, locationFields, roleVariant } from './bible-rules';

describe('the bible editors', () => {
  it('store the trimmed name and refuse a blank one', () => {
    expect(characterFields({ name: '  Mara Quill ' }, null)?.name).toBe('Mara Quill');
    expect(characterFields({ name: '   ' }, null)).toBeNull();
    expect(locationFields({ name: '' }, null)).toBeNull();
  });

  it('store empty optional texts as null and keep the others as typed', () => {
    expect(characterFields({ name: 'Ada', role: '', description: ' tall ', notes: '' }, 'data:image/png;base64,AA==')).toEqual({
      name: 'Ada',
      role: null,
      description: ' tall ',
      personality: null,
      backstory: null,
      notes: null,
      image: 'data:image/png;base64,AA==',
    });
    expect(locationFields({ name: 'Harbour', type: 'city', description: '', notes: 'n' }, null)).toEqual({
      name: 'Harbour',
      type: 'city',
      description: null,
      notes: 'n',
      image: null,
    });
  });

  it.each([
    ['protagonist', 'info'],
    ['antagonist', 'danger'],
    ['supporting', 'default'],
    ['minor', 'default'],
  ])('colour the %s badge %s', (role, variant) => expect(roleVariant(role)).toBe(variant));
});
