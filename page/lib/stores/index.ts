// Typed mirrors of the core's shared stores, and the calls that change them.
export * from './library';
export * from './bible';
export * from './settings';
export * from './sync';
export { setLibraryLoadFailure, useLibraryLoadFailure } from './load-failure';
