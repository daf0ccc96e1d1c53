import { ChevronDown } from 'lucide-react';
import { forwardRef, useId, type ReactNode, type SelectHTMLAttributes } from 'react';
import { cx } from './cx';
import { Field, controlClass } from './Field';

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectProps extends SelectHTMLAttributes<HTMLSelectElement> {
  label?: ReactNode;
  error?: string;
  options: SelectOption[];
  wrapperClassName?: string;
  /** Small type for panels and toolbars (12 px text, tighter padding). */
  compact?: boolean;
}

/** The one drop-down of every screen: the engine's own arrow is replaced by a chevron. */
export const Select = forwardRef<HTMLSelectElement, SelectProps>(function Select(
  { label, error, options, className, wrapperClassName, id, compact = false, ...rest },
  ref,
) {
  const auto = useId();
  const inputId = id ?? auto;
  return (
    <Field label={label} htmlFor={inputId} error={error} className={wrapperClassName}>
      <div className="relative">
        <select
          ref={ref}
          id={inputId}
          className={cx(controlClass(error, compact), 'cursor-pointer appearance-none', compact ? 'pr-7' : 'pr-9', className)}
          {...rest}
        >
          {options.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
        <ChevronDown
          size={compact ? 14 : 16}
          className={cx('pointer-events-none absolute top-1/2 -translate-y-1/2 text-gray-400', compact ? 'right-2' : 'right-3')}
          aria-hidden="true"
        />
      </div>
    </Field>
  );
});
