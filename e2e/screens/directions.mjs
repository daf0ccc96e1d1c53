// The editor with Hebrew paragraphs: one following its letters, one holding a Latin name and
// digits, a list set right to left, and the toolbar's direction button pressed at the caret.
import { makeStory, openScene, openStory } from '../editor-support.mjs';

const page = [
  '<p>המגדלור כבה הרבה לפני שמרה הגיעה לקצה המזח. המים למטה היו שחורים ושקטים.</p>',
  '<p>היא לחשה את שם הסירה, <em>Argo</em>, ואז ספרה 12 צעדים אל הסולם.</p>',
  '<p>The keeper wrote his log in two languages, one line of each.</p>',
  '<h2 dir="rtl">יומן השומר</h2>',
  '<ul><li dir="rtl"><p dir="rtl">רוח צפונית, מתחזקת.</p></li><li dir="rtl"><p dir="rtl">האור כבה ב-02:10.</p></li></ul>',
].join('');

export const screens = [
  {
    name: 'editor-right-to-left',
    async setup(app) {
      const { sceneIds } = await makeStory(app, { title: 'The Lighthouse', scenes: [{ title: 'שני קולות', content: page }] });
      await openStory(app, 'The Lighthouse');
      await openScene(app, sceneIds[0]);
      await app.page.evaluate(() => {
        const el = document.querySelector('[data-testid="scene-editor"] .ProseMirror');
        el.focus();
        const range = document.createRange();
        range.setStart(el.querySelector('p').firstChild, 4);
        range.collapse(true);
        window.getSelection().removeAllRanges();
        window.getSelection().addRange(range);
      });
      await app.page.waitForSelector('button[title="Right to left (Ctrl+Shift+D)"][aria-pressed="true"]');
    },
  },
];
