// The writing workspace's screens.
export * from './library';
export * from './dashboard';
export * from './heatmap';
export * from './settings';
export * from './shortcuts';
export * from './structure';
