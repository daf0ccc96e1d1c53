// How an archived version reads and copies: its own fields as "Label: value" lines, without
// the bookkeeping every synced row carries.
const bookkeeping = new Set(['id', 'story_id', 'created_at', 'updated_at', 'deleted_at', 'sync_status', 'server_updated_at', 'position']);

// Lists are stored as JSON text, so an empty one arrives as "[]".
function isEmpty(value: unknown): boolean {
  return value === null || value === undefined || value === '' || value === '[]' || (Array.isArray(value) && value.length === 0);
}

function label(key: string): string {
  const words = key.replace(/_id$/, '').replace(/_/g, ' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export function versionText(version: Record<string, unknown>): string {
  return Object.entries(version)
    .filter(([key, value]) => !bookkeeping.has(key) && !isEmpty(value))
    .map(([key, value]) => `${label(key)}: ${typeof value === 'string' ? value : JSON.stringify(value)}`)
    .join('\n');
}

export function archivedAtText(iso: string): string {
  const when = new Date(iso);
  if (Number.isNaN(when.getTime())) return iso;
  return when.toLocaleString('en-GB', { day: 'numeric', month: 'long', year: 'numeric', hour: '2-digit', minute: '2-digit' });
}
