// Shared steps for the story bible, corkboard and timeline tests and screenshots.
import { databaseFile, query } from './editor-support.mjs';
import { makeStory, openStory } from './library-support.mjs';

/** Opens a rail tab and waits for its panel. */
export async function openTab(app, id) {
  await app.page.click(`[data-testid="tab-${id}"]`);
  await app.page.waitForSelector(`[data-testid="panel-${id}"]`);
}

/**
 * A story built through the bridge, opened: `spec` as for makeStory, plus `characters` and
 * `locations` ([{name, ...fields}]), `notes` ([{title, category, content}]) and per scene
 * `fields` ({mood, timeline_date, pov: name, location: name, title, ...}; a title given there
 * replaces the one the scene is known by). Returns the ids by name.
 */
export async function makeBibleStory(app, spec) {
  const ids = await makeStory(app, spec);
  for (const c of spec.characters ?? []) ids[c.name] = (await app.call('bible.createCharacter', { storyId: ids.story, fields: c })).id;
  for (const l of spec.locations ?? []) ids[l.name] = (await app.call('bible.createLocation', { storyId: ids.story, fields: l })).id;
  for (const n of spec.notes ?? []) ids[n.title] = (await app.call('bible.createWorldNote', { storyId: ids.story, fields: n })).id;
  for (const chapter of [...(spec.chapters ?? []), ...(spec.parts ?? []).flatMap((p) => p.chapters ?? [])]) {
    for (const scene of chapter.scenes ?? []) {
      if (!scene.fields) continue;
      const { pov, location, ...fields } = scene.fields;
      if (pov) fields.pov_character_id = ids[pov];
      if (location) fields.location_id = ids[location];
      await app.call('library.updateScene', { id: ids[scene.title], fields });
    }
  }
  await openStory(app, spec.title);
  return ids;
}

/** Rows of the story bible tables, straight from the database file. */
export function stored(app, sql, params = {}) {
  return query(databaseFile(app), sql, params);
}
