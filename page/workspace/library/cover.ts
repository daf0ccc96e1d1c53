import { call } from '@/lib/bridge';

export const COVER_FILTERS = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }];

/**
 * Asks for a picture and makes it the story's cover. The core reads the file and stores it as a
 * data URL; resolves false when the writer cancelled. `onReading` runs once a file was picked. A file that cannot be read rejects and
 * leaves the cover as it was.
 */
export async function chooseCover(storyId: string, onReading: () => void = () => undefined): Promise<boolean> {
  const path = await call('dialog.open', { filters: COVER_FILTERS });
  if (!path) return false;
  onReading();
  await call('library.setCoverFromFile', { storyId, path });
  return true;
}
