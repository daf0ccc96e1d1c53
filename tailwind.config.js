import plugin from 'tailwindcss/plugin';
import { plainVariables, sepiaVariables, variableColours } from './page/styles/sepia-palette.js';

/** @type {import('tailwindcss').Config} */
export default {
  content: ['./page/index.html', './page/**/*.{ts,tsx}'],
  darkMode: 'class',
  // Tailwind's `sepia` filter utility shares its name with the theme's mark on the root element,
  // and would put the whole window through a filter again.
  corePlugins: { sepia: false },
  theme: {
    extend: {
      // The palette's colours read custom properties, so that the sepia theme can set its own
      // (page/styles/sepia-palette.js).
      colors: variableColours(),
      fontFamily: {
        serif: ['Lora', 'Georgia', 'serif'],
        sans: ['"DM Sans"', 'system-ui', 'sans-serif'],
        mono: ['"JetBrains Mono"', 'ui-monospace', 'monospace'],
      },
    },
  },
  plugins: [plugin(({ addBase }) => addBase({ ':root': plainVariables(), 'html.sepia': sepiaVariables() }))],
};
