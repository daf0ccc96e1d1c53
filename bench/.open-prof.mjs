import { launchVelnor } from '../e2e/harness.mjs';
import { longScene, makeStory, openScene, openStory } from '../e2e/editor-support.mjs';
import { printProfile, profiled } from './lib/profile.mjs';
import { timeOpen } from './lib/typing.mjs';
const app = await launchVelnor();
try {
  await app.page.waitForSelector('[data-testid="library-sidebar"]');
  const { sceneIds } = await makeStory(app, { title: 'Long Scene', scenes: [{ title: 'Long', content: longScene(150000, 40) }, { title: 'Empty' }] });
  await openStory(app, 'Long Scene');
  if (process.env.CV) await app.page.addStyleTag({ content: process.env.CV });
  for (let i = 0; i < 3; i++) {
    await openScene(app, sceneIds[1]);
    const p = await profiled(app, () => timeOpen(app, sceneIds[0], 3000));
    console.log(`open ${p.result.toFixed(0)} ms`);
    printProfile('open', p, 6);
  }
} finally { await app.close(); }
