export { CrossReferencePanel } from './CrossReferencePanel';
