// Named sets of export settings: saved from the current settings, picked to replace them,
// renamed and deleted. They live in the preferences on this device (`export_profiles`), which the
// settings store replaces whole, so every change hands it the complete new list.
import { call } from '@/lib/bridge';
import type { ExportProfile, ExportSettings } from '@/lib/records';
import { settings as settingsStore, settingsMirror } from '@/lib/stores';
import { alertMessage } from '@/ui';
import { changeExportSettings } from './pending-settings';

/** Deep equality of two plain JSON values (settings objects of booleans and words). */
function same(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  return ka.length === kb.length && ka.every((k) => same((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]));
}

/** The first saved set holding exactly `current`, if any: the one the picker shows as chosen. */
export function matchingProfile(profiles: readonly ExportProfile[], current: ExportSettings): ExportProfile | undefined {
  return profiles.find((p) => same(p.settings, current));
}

const profiles = () => settingsMirror.get().export_profiles ?? [];

function store(next: ExportProfile[]): Promise<void> {
  return settingsStore.update({ export_profiles: next }).then(() => undefined);
}

async function askName(message: string, initial: string): Promise<string | null> {
  const answer = await call('dialog.prompt', { message, initial });
  const name = answer?.trim();
  return name ? name : null;
}

/** Asks for a name and saves `current` under it (replacing a set of that name, after asking). */
export async function saveProfileAs(current: ExportSettings): Promise<void> {
  const name = await askName('Save these export settings as:', matchingProfile(profiles(), current)?.name ?? '');
  if (!name) return;
  const list = profiles();
  const taken = list.findIndex((p) => p.name === name);
  if (taken >= 0 && !(await call('dialog.confirm', { message: `Replace the saved settings "${name}"?` }))) return;
  const entry = { name, settings: current };
  await store(taken >= 0 ? list.map((p, i) => (i === taken ? entry : p)) : [...list, entry]);
}

/** Makes the saved set named `name` the current export settings. */
export function pickProfile(name: string): Promise<void> {
  const chosen = profiles().find((p) => p.name === name);
  return chosen ? changeExportSettings(() => chosen.settings) : Promise.resolve();
}

export async function renameProfile(name: string): Promise<void> {
  const next = await askName(`Rename the saved settings "${name}" to:`, name);
  if (!next || next === name) return;
  const list = profiles();
  if (list.some((p) => p.name === next)) {
    await alertMessage(`There are already saved settings named "${next}".`);
    return;
  }
  await store(list.map((p) => (p.name === name ? { ...p, name: next } : p)));
}

export async function deleteProfile(name: string): Promise<void> {
  if (!(await call('dialog.confirm', { message: `Delete the saved settings "${name}"?` }))) return;
  await store(profiles().filter((p) => p.name !== name));
}

/** Runs a profile action, logging what the store refused. */
export function runProfileAction(action: () => Promise<void>): void {
  action().catch((error: Error) => console.error('[export] saved settings not changed:', error.message));
}
