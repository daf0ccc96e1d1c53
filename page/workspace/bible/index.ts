export { CharactersPanel } from './CharactersPanel';
export { LocationsPanel } from './LocationsPanel';
export { ImagePicker } from './ImagePicker';
export { RELATIONSHIP_KINDS, kindTone } from './relationship-kinds';
export { exportBible } from './export-bible';
