// What the editor view reads from the shared stores: the open scene, its chapter and story, the
// story's words, the writer's preferences, and today's figures for the goal indicator.
import { useEffect, useState } from 'react';
import { call } from '@/lib/bridge';
import { settingsMirror, storyWordCount, useLibrary, useSettings } from '@/lib/stores';
import type { Scene, Story } from '@/lib/records';

export interface EditorPreferences {
  editor_font: string;
  editor_font_size: number;
  editor_line_spacing: number;
  editor_width: string;
  auto_save_interval: number;
  daily_word_goal: number;
}

/** The open scene: `activeSceneId` looked up among the library's scenes. */
export function useActiveScene(): Scene | null {
  return useLibrary((s) => (s.activeSceneId ? (s.scenes.find((scene) => scene.id === s.activeSceneId) ?? null) : null));
}

export function useActiveStory(): Story | null {
  return useLibrary((s) => (s.activeStoryId ? (s.stories.find((story) => story.id === s.activeStoryId) ?? null) : null));
}

/** The chapter total shown beside the scene's count; none while the chapter is unknown. */
export function useChapterWords(chapterId: string | null): number | null {
  return useLibrary((s) => {
    if (!chapterId) return null;
    const chapter = s.chapters.find((c) => c.id === chapterId);
    return chapter ? (chapter.word_count ?? 0) : null;
  });
}

/** The story's words from the in-memory scene counts (so the pace follows every save). */
export function useStoryWords(storyId: string | null): number {
  return useLibrary((s) => (storyId ? storyWordCount(s, storyId) : 0));
}

function preferencesOf(s: EditorPreferences): EditorPreferences {
  return {
    editor_font: s.editor_font,
    editor_font_size: s.editor_font_size,
    editor_line_spacing: s.editor_line_spacing,
    editor_width: s.editor_width,
    auto_save_interval: s.auto_save_interval,
    daily_word_goal: s.daily_word_goal,
  };
}

/** The preferences as they are now (read at the moment they are needed, e.g. each change). */
export function getPreferences(): EditorPreferences {
  return preferencesOf(settingsMirror.get());
}

export function usePreferences(): EditorPreferences {
  const font = useSettings((s) => s.editor_font);
  const size = useSettings((s) => s.editor_font_size);
  const spacing = useSettings((s) => s.editor_line_spacing);
  const width = useSettings((s) => s.editor_width);
  const interval = useSettings((s) => s.auto_save_interval);
  const goal = useSettings((s) => s.daily_word_goal);
  return {
    editor_font: font,
    editor_font_size: size,
    editor_line_spacing: spacing,
    editor_width: width,
    auto_save_interval: interval,
    daily_word_goal: goal,
  };
}

export interface DailyFigures {
  todayWords: number;
  streak: number;
}

/**
 * Today's words and the streak of a story, fetched when the story becomes active and not while
 * writing (sessions count once closed). A failed query keeps the previous figure.
 */
export function useDailyFigures(storyId: string | null): DailyFigures {
  const [figures, setFigures] = useState<DailyFigures>({ todayWords: 0, streak: 0 });
  useEffect(() => {
    if (!storyId) return;
    let current = true;
    call('stats.getWordsWrittenToday', { storyId }).then(
      (todayWords) => current && setFigures((f) => ({ ...f, todayWords })),
      () => undefined,
    );
    call('stats.getWritingStreak', { storyId }).then(
      (streak) => current && setFigures((f) => ({ ...f, streak })),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [storyId]);
  return figures;
}


