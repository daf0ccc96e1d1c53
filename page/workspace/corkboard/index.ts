export { Corkboard } from './Corkboard';
