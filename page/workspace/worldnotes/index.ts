export { WorldNotesPanel } from './WorldNotesPanel';
