// The accessibility audit: axe-core run inside the real window, with the WCAG 2.1 A and AA rules
// (and axe's best practices), counting only violations of impact "serious" or "critical".
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export const AUDIT_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];
const FAILING = new Set(['serious', 'critical']);

/** Puts axe into the page once (through the debugging protocol, which the page's policy allows). */
export async function injectAxe(app) {
  if (await app.page.evaluate(() => typeof window.axe === 'object')) return;
  await app.page.evaluate(axeSource);
}

// Only colours change with the theme: names, roles, structure and keys are checked once, in light.
const COLOUR_RULES = ['color-contrast', 'link-in-text-block'];

/**
 * Runs axe on the whole window in its current theme and returns the serious and critical
 * violations as short lines ("rule: impact: message (target)"), one per element. Every rule runs
 * in the light theme; the dark and sepia ones run the colour rules only.
 */
export async function audit(app, theme) {
  await injectAxe(app);
  // A dialog still fading in would be measured half transparent: every animation and transition
  // that ends is awaited first (a spinner's, which never ends, is not).
  await app.page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        // Content kept hidden behind another screen is not painted and runs no animation.
        .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity && !a.effect?.target?.closest?.('[data-kept-hidden]'))
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
  const runOnly = theme === 'light' ? { type: 'tag', values: AUDIT_TAGS } : { type: 'rule', values: COLOUR_RULES };
  const results = await app.page.evaluate(
    (only) =>
      window.axe
        .run(document, { runOnly: only, resultTypes: ['violations'] })
        .then((r) => r.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.map((n) => ({ impact: n.impact, target: n.target.join(' '), summary: n.failureSummary })) }))),
    runOnly,
  );
  if (process.env.A11Y_ALL) {
    for (const v of results) if (!FAILING.has(v.impact)) console.log(`[a11y] ${theme}: ${v.id} (${v.impact}): ${v.nodes.map((n) => n.target).join(', ')}`);
  }
  const lines = [];
  for (const v of results) {
    for (const n of v.nodes) {
      if (FAILING.has(n.impact ?? v.impact)) lines.push(`${v.id}: ${n.impact ?? v.impact}: ${v.help} (${n.target}) ${(n.summary ?? '').replace(/\s+/g, ' ')}`);
    }
  }
  return lines;
}

/** Switches the engine's reduced-motion preference, as the desktop setting would. */
export async function reduceMotion(app, on = true) {
  await app.page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: on ? 'reduce' : 'no-preference' }]);
}

/** Presses Tab (Shift+Tab when `back`) until the focused element matches `selector`. */
export async function tabTo(app, selector, { back = false, max = 60 } = {}) {
  for (let i = 0; i < max; i++) {
    if (await app.page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
    if (back) await app.page.keyboard.down('Shift');
    await app.page.keyboard.press('Tab');
    if (back) await app.page.keyboard.up('Shift');
  }
  throw new Error(`Tab never reached ${selector}`);
}
