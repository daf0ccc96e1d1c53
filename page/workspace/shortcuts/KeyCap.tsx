/** One key as a small raised cap. */
export function KeyCap({ children }: { children: string }) {
  return (
    <kbd className="inline-flex h-6 min-w-[24px] items-center justify-center rounded-md border border-gray-200 border-b-[2px] bg-gray-50 px-1.5 font-sans text-[11px] font-medium text-gray-700 dark:border-gray-600 dark:bg-gray-700 dark:text-gray-200">
      {children}
    </kbd>
  );
}
