// The sepia theme's palette, worked out when the styles are built (tailwind.config.js loads this).
//
// Sepia used to be the light theme's warm paper palette drawn through a window-wide `filter:
// sepia(1)`; the filter cost every frame, typing included. Each colour here is what that filter
// made of the colour it filtered, so the screens look as they did, and nothing filters the window.
// Two kinds of colour do not follow the filter all the way, because it erased their meaning:
// - the colours of roles (errors red, success green, warnings and goals orange, the corkboard's
//   moods): they take only part of the tone, so they stay apart and keep their hue, in brown;
// - pictures keep the full tone through a filter on the pictures alone (theme.css).
//
// The palette reaches the screens as CSS custom properties holding "R G B": Tailwind's colours of
// the families below read them (tailwind.config.js), so every utility, variant and opacity
// modifier follows the theme; the light and dark themes keep Tailwind's own values.
import colors from 'tailwindcss/colors.js';

/** The rows of `filter: sepia(1)`'s colour matrix, applied to sRGB components. */
export const SEPIA_MATRIX = [
  [0.393, 0.769, 0.189],
  [0.349, 0.686, 0.168],
  [0.272, 0.534, 0.131],
];

/** The colour families the screens use, all read through custom properties. */
export const FAMILIES = ['gray', 'red', 'orange', 'yellow', 'green', 'emerald', 'blue', 'indigo', 'pink', 'purple'];

/** Families that carry a meaning of their own: errors, success, warnings, moods, statuses. */
export const ROLE_FAMILIES = ['red', 'orange', 'yellow', 'green', 'emerald', 'blue', 'pink', 'purple'];

/** How much of the sepia tone a role colour takes (0 none, 1 all of it). */
export const ROLE_TONE = 0.5;

/**
 * Colours the paper palette set before the filter, by name (each becomes `--sepia-<name>`). The
 * filter lifts every tone, so those for lines, tracks and secondary text were set deeper than
 * they showed.
 */
export const PAPER = {
  page: '#fdf8f0', // the page background and the lightest grey surfaces
  ink: '#3d3010', // text, focus rings
  surface: '#faefd9', // surfaces that are white in the light theme
  board: '#faf7f0', // the corkboard's board
  tint: '#c2b08a', // grey and indigo tints: selected rows, badges, cover placeholders
  track: '#a89470', // tracks, hovered tints
  line: '#9a8260', // borders, dividers, rules
  deep: '#7a6547', // hovered borders, dots
  'switch-off': '#9a8462', // a switch that is off
  'text-2': '#3d3222', // gray-700 and gray-600 text
  'text-3': '#554630', // gray-500 text
  'text-4': '#5b4c32', // gray-400 text, placeholders
  'text-5': '#6e5f45', // gray-300 text
  'accent-600': '#3f38b7', // indigo-600 text on tints
  'accent-700': '#4036c2', // indigo-700 text on tints
  scrollbar: '#463719',
  'heat-0': '#ae9a75', // the writing history's steps, least to most
  'heat-1': '#8f7b5a',
  'heat-2': '#6f5d40',
  'heat-3': '#4f412a',
  'heat-4': '#2e2516',
  // The editor's page.
  'editor-rule': '#e8d5aa',
  'editor-quote-rule': '#c4a86f',
  'editor-quote-text': '#5f4e2c',
  'editor-placeholder': '#968155',
  'editor-title': '#8d784f',
  'editor-status': '#5f4e2c',
  'editor-status-muted': '#6e5e40',
  'editor-busy': '#4338ca',
  'editor-selected-rule': '#818cf8',
  'editor-selection': '#6366f1',
};

/** "#rgb" or "#rrggbb" as [r, g, b] in 0–255. */
export function parseHex(hex) {
  const digits = hex.replace('#', '');
  const full = digits.length === 3 ? [...digits].map((d) => d + d).join('') : digits;
  return [0, 2, 4].map((i) => parseInt(full.slice(i, i + 2), 16));
}

/** What `filter: sepia(amount)` makes of an sRGB colour (the filter's matrix, clamped). */
export function throughSepia(rgb, amount = 1) {
  return SEPIA_MATRIX.map((row, i) => {
    const toned = row[0] * rgb[0] + row[1] * rgb[1] + row[2] * rgb[2];
    return Math.round(Math.min(255, Math.max(0, rgb[i] + (toned - rgb[i]) * amount)));
  });
}

// Relative brightness of sRGB components (the luma weights), enough to keep a tone's lightness.
const brightness = (rgb) => 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];

/**
 * A role colour in sepia: `amount` of the way to the filter's hue, at the colour's own
 * brightness. The filter itself lifts every colour (white comes out brighter than white), which
 * would wash the pale tints of errors and success into the paper.
 */
export function toned(rgb, amount = ROLE_TONE) {
  const sepia = SEPIA_MATRIX.map((row) => row[0] * rgb[0] + row[1] * rgb[1] + row[2] * rgb[2]);
  const scale = brightness(rgb) / Math.max(1, brightness(sepia));
  return rgb.map((c, i) => Math.round(Math.min(255, Math.max(0, c + (sepia[i] * scale - c) * amount))));
}

const channels = (rgb) => rgb.join(' ');

/** The custom properties of the light and dark themes: Tailwind's own colours. */
export function plainVariables() {
  const out = { '--white': channels(parseHex(colors.white)), '--black': channels(parseHex(colors.black)) };
  for (const family of FAMILIES) {
    for (const [shade, hex] of Object.entries(colors[family])) out[`--${family}-${shade}`] = channels(parseHex(hex));
  }
  return out;
}

/**
 * Black is only the backdrop of dialogs (black at 30–60 % over the page). The filter drew the
 * mixture, and of the paper under half-strength black it made a warm tan, not the grey that
 * black over the filtered paper gives: the backdrop's "black" is the brown that gives that tan.
 */
function backdrop() {
  const page = parseHex(PAPER.page);
  const unclamped = SEPIA_MATRIX.map((row) => row[0] * page[0] + row[1] * page[1] + row[2] * page[2]);
  const drawn = throughSepia(page);
  return unclamped.map((c, i) => Math.round(Math.max(0, c - drawn[i])));
}

/** The custom properties of the sepia theme. */
export function sepiaVariables() {
  const out = {
    '--white': channels(throughSepia(parseHex(colors.white))),
    '--black': channels(backdrop()),
  };
  for (const family of FAMILIES) {
    const role = ROLE_FAMILIES.includes(family);
    for (const [shade, hex] of Object.entries(colors[family])) {
      out[`--${family}-${shade}`] = channels(role ? toned(parseHex(hex)) : throughSepia(parseHex(hex)));
    }
  }
  for (const [name, hex] of Object.entries(PAPER)) out[`--sepia-${name}`] = channels(throughSepia(parseHex(hex)));
  return out;
}

/** Tailwind colours for the families: each shade reads its custom property. */
export function variableColours() {
  const out = { white: 'rgb(var(--white) / <alpha-value>)', black: 'rgb(var(--black) / <alpha-value>)' };
  for (const family of FAMILIES) {
    out[family] = Object.fromEntries(Object.keys(colors[family]).map((shade) => [shade, `rgb(var(--${family}-${shade}) / <alpha-value>)`]));
  }
  return out;
}
