export { RelationshipsView } from './RelationshipsView';
