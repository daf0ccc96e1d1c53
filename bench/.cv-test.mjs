import { launchVelnor } from '../e2e/harness.mjs';
import { longScene, makeStory, openScene, openStory } from '../e2e/editor-support.mjs';
import { timeOpen } from './lib/typing.mjs';
const app = await launchVelnor();
try {
  await app.page.waitForSelector('[data-testid="library-sidebar"]');
  const { sceneIds } = await makeStory(app, { title: 'Long Scene', scenes: [{ title: 'Long', content: longScene(150000, 40) }, { title: 'Empty' }] });
  await openStory(app, 'Long Scene');
  for (const cv of [false, true, false, true]) {
    await app.page.evaluate((cv) => { let s = document.getElementById('cvtest'); if (!s) { s = document.createElement('style'); s.id = 'cvtest'; document.head.append(s); } s.textContent = cv ? '.ProseMirror > * { content-visibility: auto; contain-intrinsic-size: auto 6em; }' : ''; }, cv);
    await openScene(app, sceneIds[1]);
    const t = await timeOpen(app, sceneIds[0], 3000);
    const relayout = await app.page.evaluate(() => {
      const el = document.querySelector('.ProseMirror');
      const cs = getComputedStyle(el.firstElementChild).contentVisibility;
      const r = [];
      for (let i = 0; i < 3; i++) { el.style.paddingLeft = `${i + 1}px`; const t0 = performance.now(); void el.offsetHeight; r.push((performance.now() - t0).toFixed(1)); }
      el.style.paddingLeft = '';
      const t0 = performance.now(); void document.getSelection().anchorNode; const sel = performance.now() - t0;
      return `cv=${cs} relayout ${r.join(',')} ms`;
    });
    console.log(`cv ${cv}: open ${t.toFixed(0)} ms, ${relayout}`);
  }
} finally { await app.close(); }
