import { LoaderCircle } from 'lucide-react';
import { cx } from './cx';

export function Spinner({ size = 14, className }: { size?: number; className?: string }) {
  return <LoaderCircle size={size} className={cx('animate-spin', className)} aria-hidden="true" />;
}
