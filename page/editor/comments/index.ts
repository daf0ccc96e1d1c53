// Comments on the scene's words: the mark, the pane and the rules of the stored list.
export { CommentsPanel } from './CommentsPanel';
export { startComment, useCommentDraft } from '../comment-draft';
export { readComments, commentRanges } from './comments';
export type { SceneComment } from './comments';
