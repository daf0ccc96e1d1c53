// Switches the window's theme through the settings store, as the settings panel does, and waits
// until the root element shows it.
export async function setTheme(app, theme) {
  await app.call('settings.update', { settings: { theme } }).catch(() => undefined);
  await app.page.waitForFunction(
    (t) => {
      const c = document.documentElement.classList;
      return t === 'light' ? !c.contains('dark') && !c.contains('sepia') : c.contains(t);
    },
    { timeout: 2000 },
    theme,
  ).catch(() => undefined);
  // Two frames, so the new colours are painted before the picture is taken; colours that fade
  // into the new theme (transition-colors) are waited for too.
  await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await app.page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a instanceof CSSTransition)
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
  await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}
