// Types of sepia-palette.js, which stays JavaScript so that tailwind.config.js can load it.
export type RGB = [number, number, number];
export const SEPIA_MATRIX: number[][];
export const FAMILIES: string[];
export const ROLE_FAMILIES: string[];
export const ROLE_TONE: number;
export const PAPER: Record<string, string>;
export function parseHex(hex: string): RGB;
export function throughSepia(rgb: RGB, amount?: number): RGB;
export function toned(rgb: RGB, amount?: number): RGB;
export function plainVariables(): Record<string, string>;
export function sepiaVariables(): Record<string, string>;
export function variableColours(): Record<string, string | Record<string, string>>;
