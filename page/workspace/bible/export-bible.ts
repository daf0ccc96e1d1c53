// "Export story bible": the save dialog, then the core writes the Word document or the PDF.
import { call } from '@/lib/bridge';

export async function exportBible(storyId: string, format: 'docx' | 'pdf'): Promise<boolean> {
  const defaultPath = await call('bible.exportName', { storyId, format });
  const filter = format === 'pdf' ? { name: 'PDF', extensions: ['pdf'] } : { name: 'Word document', extensions: ['docx'] };
  const path = await call('dialog.save', { defaultPath, filters: [filter] });
  if (!path) return false;
  await call('bible.export', { storyId, format, path });
  return true;
}
