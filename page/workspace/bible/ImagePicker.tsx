import { Camera, ImageIcon, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { call } from '@/lib/bridge';
import { Button, Spinner } from '@/ui';

const IMAGE_FILTER = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }];

/**
 * A picture field: a 64 px square and Upload/Change and Remove. The core reads the picked file
 * whole and hands back its data URL; the editor holding the value stores it on save. A failed
 * read leaves the picker as it was, without a message.
 */
export function ImagePicker({
  label = 'Image',
  value,
  onChange,
}: {
  label?: string;
  value: string | null;
  onChange: (value: string | null) => void;
}) {
  const [busy, setBusy] = useState(false);

  const choose = async () => {
    const path = await call('dialog.open', { filters: IMAGE_FILTER }).catch(() => null);
    if (!path) return;
    setBusy(true);
    try {
      onChange(await call('bible.readImage', { path }));
    } catch (error) {
      console.error('[image-picker]', (error as Error).message);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div data-testid="image-picker">
      <p className="mb-1.5 text-xs font-medium text-gray-600 dark:text-gray-400">{label}</p>
      <div className="flex items-center gap-3">
        <div className="flex h-16 w-16 shrink-0 items-center justify-center overflow-hidden rounded-lg bg-gray-100 dark:bg-gray-700">
          {value ? (
            <img src={value} alt="" className="h-full w-full object-cover" data-testid="image-preview" />
          ) : (
            <ImageIcon size={22} className="text-gray-400" />
          )}
        </div>
        <div className="flex flex-col items-start gap-1.5">
          <Button size="sm" onClick={() => void choose()} disabled={busy} data-testid="image-upload">
            {busy ? <Spinner size={12} /> : <Camera size={12} />}
            {value ? 'Change' : 'Upload'}
          </Button>
          {value && (
            <Button size="sm" variant="ghost" onClick={() => onChange(null)} data-testid="image-remove">
              <Trash2 size={12} />
              Remove
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}
