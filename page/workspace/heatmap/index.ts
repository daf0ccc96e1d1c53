export { Heatmap } from './Heatmap';
export { useHeatmap } from './use-heatmap';
export type { HeatmapData } from './use-heatmap';
export { heatStep, monthLabels, cellTooltip, ROW_LABELS, HEAT_STEPS } from './heatmap-layout';
export type { HeatmapCell } from './heatmap-layout';
