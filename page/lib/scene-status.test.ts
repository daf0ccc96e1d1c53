import { describe, expect, it } from 'vitest';
import { sceneStatus, statusChoices, storyLabels } from './scene-status';

const story = { scene_labels: JSON.stringify([{ id: 'cut', name: 'Maybe cut', colour: '#e11d48' }]) };

describe('scene statuses', () => {
  it('lists the built-in statuses before the story’s own labels', () => {
    expect(statusChoices(story).map((s) => s.id)).toEqual(['to_do', 'first_draft', 'revised', 'final', 'cut']);
  });

  it.each([
    ['a built-in status', 'final', 'Final'],
    ['a label of the story', 'cut', 'Maybe cut'],
    ['a label the story no longer has', 'gone', 'To do'],
    ['no status at all', undefined, 'To do'],
  ])('names %s', (_name, status, expected) => {
    expect(sceneStatus({ status }, story).name).toBe(expected);
  });

  it('reads an unreadable label column as no labels', () => {
    expect(storyLabels({ scene_labels: 'not json' })).toEqual([]);
    expect(storyLabels({ scene_labels: '[{"id": 3}]' })).toEqual([]);
  });
});
