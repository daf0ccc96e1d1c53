// Typing latency in the real window, shared by the editor and scale benchmarks: for each
// keystroke, the main-thread work it causes, the time to the next frame, and whether that frame
// already shows the character and the status bar's new word count.
import { ms, percentile } from './figures.mjs';

// Installs the in-page probe: each keydown starts a sample that ends after the next frame.
export async function installProbe(app) {
  await app.page.evaluate(() => {
    const status = () => document.querySelector('[data-testid="editor-word-count"]').textContent;
    const text = () => document.querySelector('[data-testid="scene-editor"] .ProseMirror').lastElementChild.textContent;
    window.__typing = { samples: [], waiting: null };
    const channel = new MessageChannel();
    let processed = null;
    channel.port1.onmessage = () => processed?.();
    window.addEventListener(
      'keydown',
      (event) => {
        const t0 = performance.now();
        const sample = { key: event.key };
        window.__typing.waiting = new Promise((resolve) => {
          // After the browser's input events and the editor's update (microtasks) have run.
          processed = () => {
            sample.work = performance.now() - t0;
            processed = null;
          };
          document.addEventListener('input', () => channel.port2.postMessage(0), { once: true });
          requestAnimationFrame(() => {
            sample.toFrame = performance.now() - t0;
            sample.status = status();
            sample.tail = text().slice(-12);
            setTimeout(() => {
              sample.afterPaint = performance.now() - t0;
              window.__typing.samples.push(sample);
              resolve();
            }, 0);
          });
        });
      },
      true,
    );
  });
}

export async function typeMeasured(app, count) {
  const words0 = await app.page.$eval('[data-testid="editor-word-count"]', (e) => Number(e.textContent.replace(/\D/g, '')));
  let expectedWords = words0;
  const results = [];
  for (let i = 0; i < count; i++) {
    // " a" pairs: every "a" after a space is a new word.
    const key = i % 2 === 0 ? ' ' : 'a';
    if (key === 'a') expectedWords++;
    await app.page.keyboard.press(key === ' ' ? 'Space' : 'KeyA');
    await app.page.evaluate(() => window.__typing.waiting);
    const sample = await app.page.evaluate(() => window.__typing.samples.at(-1));
    sample.countCurrent = Number(sample.status.replace(/\D/g, '')) === expectedWords;
    sample.charShown = sample.tail.endsWith(key === ' ' ? ' ' : 'a') || (key === ' ' && sample.tail.endsWith('\u00a0'));
    results.push(sample);
  }
  return results;
}

export function report(label, samples, prefix = 'editor typing') {
  const work = samples.map((s) => s.work ?? s.toFrame);
  const toFrame = samples.map((s) => s.toFrame);
  const nextFrame = samples.filter((s) => s.charShown && s.countCurrent).length;
  console.log(
    `${prefix}: ${label}: main-thread work per key median ${ms(percentile(work, 50))}, p95 ${ms(percentile(work, 95))}, max ${ms(Math.max(...work))}`,
  );
  console.log(
    `${prefix}: ${label}: key to next frame median ${ms(percentile(toFrame, 50))}, p95 ${ms(percentile(toFrame, 95))} (target p95 <= 16 ms); ` +
      `character and word count shown in that frame for ${nextFrame}/${samples.length} keys`,
  );
}

/**
 * Opens `sceneId` from the open scene and resolves with the milliseconds from the call to the
 * first frame painted with more than `blocks` blocks of its text.
 */
export function timeOpen(app, sceneId, blocks) {
  return app.page.evaluate(
    async (id, min) => {
      const t0 = performance.now();
      await window.__velnor.call('library.setActiveScene', { id });
      await new Promise((resolve) => {
        const check = () => {
          const el = document.querySelector('[data-testid="scene-editor"] .ProseMirror');
          if (el && el.childElementCount > min) requestAnimationFrame(() => setTimeout(resolve, 0));
          else requestAnimationFrame(check);
        };
        check();
      });
      return performance.now() - t0;
    },
    sceneId,
    blocks,
  );
}
