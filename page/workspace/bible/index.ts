export { CharactersPanel } from './CharactersPanel';
export { LocationsPanel } from './LocationsPanel';
export { ImagePicker } from './ImagePicker';
