// A scene's status as a small coloured dot with its name for screen readers and on hover.
import type { SceneStatusInfo } from './scene-status';

// `decorative` where the name is written beside it.
export function SceneStatusDot({ status, className = '', decorative = false }: { status: SceneStatusInfo; className?: string; decorative?: boolean }) {
  return (
    <span
      role={decorative ? undefined : 'img'}
      aria-label={decorative ? undefined : `Status: ${status.name}`}
      aria-hidden={decorative || undefined}
      title={status.name}
      data-testid="scene-status"
      data-status={status.id}
      className={'inline-block h-2 w-2 shrink-0 rounded-full ring-1 ring-black/10 dark:ring-white/20 ' + className}
      style={{ backgroundColor: status.colour }}
    />
  );
}
