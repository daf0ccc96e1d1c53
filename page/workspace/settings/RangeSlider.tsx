import { cx } from '@/ui';

/** A slider with indigo accents; it reports every step as a number while being dragged. */
export function RangeSlider({
  id,
  min,
  max,
  step,
  value,
  onChange,
  ends,
  className,
  label,
}: {
  id?: string;
  min: number;
  max: number;
  step: number;
  value: number;
  onChange: (value: number) => void;
  /** Texts under the two ends. */
  ends?: [string, string];
  className?: string;
  label: string;
}) {
  return (
    <div className={className}>
      <input
        id={id}
        type="range"
        min={min}
        max={max}
        step={step}
        value={value}
        aria-label={label}
        onChange={(event) => onChange(Number(event.target.value))}
        className={cx('block h-1.5 w-full cursor-pointer accent-indigo-600 dark:accent-indigo-400')}
      />
      {ends && (
        <div className="mt-1 flex justify-between text-[10px] text-gray-400 dark:text-gray-500">
          <span>{ends[0]}</span>
          <span>{ends[1]}</span>
        </div>
      )}
    </div>
  );
}
