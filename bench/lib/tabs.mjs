// Story-view tab steps shared by the benchmarks that time opening a tab.

/** Back to the Structure tab, settled two frames later: the next opening starts from scratch. */
export function leaveForStructure(app) {
  return app.page.evaluate(
    () =>
      new Promise((resolve) => {
        document.querySelector('[data-testid="tab-structure"]').click();
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      }),
  );
}
