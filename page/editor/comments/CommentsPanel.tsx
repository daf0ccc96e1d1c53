// The open scene's comments beside its text, under the scene details: each with its words, its
// text, when it was written and "Resolve". Writing one: select words, press the toolbar's comment
// button or Ctrl+Alt+M, type, "Comment". The words are marked first, then the list is stored in the
// scene's row; the marked text is saved with the scene as any edit is. Clicking a comment selects
// its words.
import type { Editor } from '@tiptap/core';
import { MessageSquare } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Scene } from '@/lib/records';
import { library } from '@/lib/stores';
import { Button, reportFailure } from '@/ui';
import { formatRelativeAge } from '../history';
import { COMMENT_MARK } from '../comment-mark';
import { commentDraft, useCommentDraft } from '../comment-draft';
import { addComment, commentRanges, newCommentId, openCommentsInOrder, readComments, resolveComment, writeComments, type SceneComment } from './comments';

function store(sceneId: string, list: SceneComment[]): Promise<void> {
  return library.updateScene(sceneId, { comments: writeComments(list) }).then(() => undefined, reportFailure('Saving the comment'));
}

// Where the comments' words stand, read again after the text changes (a pause in typing, not
// every keystroke: a long scene is walked whole).
function useRanges(editor: Editor) {
  const [ranges, setRanges] = useState(() => commentRanges(editor.state.doc));
  useEffect(() => {
    let timer = 0;
    const read = () => {
      window.clearTimeout(timer);
      timer = window.setTimeout(() => setRanges(commentRanges(editor.state.doc)), 250);
    };
    setRanges(commentRanges(editor.state.doc));
    editor.on('update', read);
    return () => {
      window.clearTimeout(timer);
      editor.off('update', read);
    };
  }, [editor]);
  return { ranges, refresh: () => setRanges(commentRanges(editor.state.doc)) };
}

export function CommentsPanel({ scene, editor }: { scene: Scene; editor: Editor }) {
  const stored = useMemo(() => readComments(scene.comments), [scene.comments]);
  // The newest list, shown and built on ahead of the stored one until the core's answer arrives:
  // two quick changes must not both start from the same old list and lose the first.
  const [list, setList] = useState(stored);
  const latest = useRef(stored);
  useEffect(() => {
    latest.current = stored;
    setList(stored);
  }, [stored]);
  const change = (next: SceneComment[]) => {
    latest.current = next;
    setList(next);
    void store(scene.id, next);
  };
  const { ranges, refresh } = useRanges(editor);
  const draft = useCommentDraft();
  const open = openCommentsInOrder(list, ranges);
  const resolvedCount = list.length - list.filter((c) => !c.resolved).length;

  // Another scene opening drops a comment not yet written.
  useEffect(() => () => commentDraft.set(null), [scene.id]);

  const submit = (text: string) => {
    const at = commentDraft.get();
    commentDraft.set(null);
    if (!at || !text.trim()) return;
    const id = newCommentId();
    const max = editor.state.doc.content.size;
    editor
      .chain()
      .setTextSelection({ from: Math.min(at.from, max), to: Math.min(at.to, max) })
      .setMark(COMMENT_MARK, { id })
      .run();
    refresh();
    change(addComment(latest.current, id, text.trim(), new Date()));
  };

  const resolve = (comment: SceneComment) => {
    const range = ranges.get(comment.id);
    if (range) {
      // Only this comment's mark goes: the words keep any other.
      const { tr } = editor.state;
      editor.state.doc.nodesBetween(range.from, range.to, (node, pos) => {
        const mark = node.marks.find((m) => m.type.name === COMMENT_MARK && m.attrs.id === comment.id);
        if (mark) tr.removeMark(pos, pos + node.nodeSize, mark);
      });
      editor.view.dispatch(tr);
      refresh();
    }
    change(resolveComment(latest.current, comment.id));
  };

  const select = (comment: SceneComment) => {
    const range = ranges.get(comment.id);
    if (range) editor.chain().focus().setTextSelection({ from: range.from, to: range.to }).scrollIntoView().run();
  };

  return (
    <section
      data-testid="comments-pane"
      aria-label="Comments"
      className="velnor-comments min-h-0 w-64 flex-1 shrink-0 overflow-y-auto border-l border-t border-gray-200 p-4 dark:border-gray-800"
    >
      <h2 className="mb-3 text-[11px] font-semibold uppercase tracking-wider text-gray-500 dark:text-gray-400">Comments</h2>
      {draft && <CommentDraftField quote={draft.quote} onSubmit={submit} onCancel={() => commentDraft.set(null)} />}
      {open.length === 0 && !draft && (
        <p className="text-xs text-gray-500 dark:text-gray-400">Select words and press Ctrl+Alt+M to comment on them.</p>
      )}
      <ul className="space-y-2">
        {open.map((comment) => (
          <CommentItem key={comment.id} comment={comment} quote={ranges.get(comment.id)?.text ?? null} onSelect={select} onResolve={resolve} />
        ))}
      </ul>
      {resolvedCount > 0 && (
        <p className="mt-3 text-[11px] text-gray-500 dark:text-gray-400" data-testid="resolved-count">
          {resolvedCount} resolved
        </p>
      )}
    </section>
  );
}

function CommentItem({
  comment,
  quote,
  onSelect,
  onResolve,
}: {
  comment: SceneComment;
  quote: string | null;
  onSelect: (c: SceneComment) => void;
  onResolve: (c: SceneComment) => void;
}) {
  return (
    <li data-testid="comment" data-comment-id={comment.id} className="rounded-md border border-gray-200 p-2 text-xs dark:border-gray-700">
      <button type="button" className="block w-full text-left" onClick={() => onSelect(comment)}>
        <span className="mb-1 block truncate italic text-gray-500 dark:text-gray-400" data-testid="comment-quote">
          {quote === null ? 'Its words were deleted' : `“${quote}”`}
        </span>
        <span className="block whitespace-pre-wrap break-words text-gray-800 dark:text-gray-100" data-testid="comment-text">
          {comment.text}
        </span>
      </button>
      <div className="mt-1.5 flex items-center justify-between">
        <time dateTime={comment.created_at} className="text-[11px] text-gray-500 dark:text-gray-400">
          {formatRelativeAge(new Date(comment.created_at), new Date())}
        </time>
        <Button size="sm" variant="ghost" onClick={() => onResolve(comment)}>
          Resolve
        </Button>
      </div>
    </li>
  );
}

function CommentDraftField({ quote, onSubmit, onCancel }: { quote: string; onSubmit: (text: string) => void; onCancel: () => void }) {
  const [text, setText] = useState('');
  const field = useRef<HTMLTextAreaElement>(null);
  useEffect(() => field.current?.focus(), [quote]);
  return (
    <form
      className="mb-3 space-y-2"
      data-testid="comment-draft"
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit(text);
      }}
    >
      <p className="truncate text-xs italic text-gray-500 dark:text-gray-400">
        <MessageSquare size={12} aria-hidden className="mr-1 inline" />“{quote}”
      </p>
      <textarea
        ref={field}
        aria-label="Comment"
        rows={3}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) onSubmit(text);
          if (event.key === 'Escape') {
            event.stopPropagation();
            onCancel();
          }
        }}
        className="w-full resize-none rounded-md border border-gray-300 bg-white p-2 text-xs text-gray-900 focus:border-indigo-500 focus:outline-none focus:ring-1 focus:ring-indigo-500 dark:border-gray-600 dark:bg-gray-800 dark:text-gray-100"
      />
      <div className="flex justify-end gap-2">
        <Button size="sm" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
        <Button size="sm" variant="primary" type="submit" disabled={!text.trim()}>
          Comment
        </Button>
      </div>
    </form>
  );
}
