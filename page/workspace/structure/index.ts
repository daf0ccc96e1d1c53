export { StructureNavigator } from './StructureNavigator';
export { CHAPTER_STATUSES, chapterStatus } from './chapter-status';
export { buildTree } from './structure-tree';
export type { StructureTree, ChapterNode, PartNode } from './structure-tree';
export { dragAnnouncements, describeItem } from './drag-announcements';
export type { DragItemReader, DragItemRef } from './drag-announcements';
