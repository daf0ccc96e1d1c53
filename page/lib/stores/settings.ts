// The writer's preferences, mirrored from the core's SettingsStore through "settings" events.
// Until the core has loaded them the defaults are in effect (`loaded` false).
import { call } from '../bridge';
import { createMirror, refreshMirror, useMirror, type Mirror } from '../store-mirror';
import { defaultAppSettings, type AppSettings } from '../records';

export interface SettingsState extends AppSettings {
  loaded: boolean;
}

export const initialSettings: SettingsState = { ...defaultAppSettings, loaded: false };

export function createSettingsMirror(): Mirror<SettingsState> {
  return createMirror<SettingsState>('settings', initialSettings);
}

export const settingsMirror = createSettingsMirror();

export function useSettings(): SettingsState;
export function useSettings<T>(select: (state: SettingsState) => T): T;
export function useSettings<T>(select?: (state: SettingsState) => T): SettingsState | T {
  return select ? useMirror(settingsMirror, select) : useMirror(settingsMirror);
}

export async function refreshSettingsMirror(mirror: Mirror<SettingsState> = settingsMirror): Promise<void> {
  await refreshMirror(mirror, 'settings.snapshot');
}

export const settings = {
  load: () => call('settings.load'),
  /** Keys are replaced whole: pass the complete `exportSettings` object when changing it. */
  update: (changes: Partial<AppSettings>) => call('settings.update', { settings: changes }),
};
