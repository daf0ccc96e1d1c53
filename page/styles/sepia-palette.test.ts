import { describe, expect, it } from 'vitest';
import { PAPER, parseHex, plainVariables, sepiaVariables, throughSepia, type RGB } from './sepia-palette.js';

const sepia = sepiaVariables();
const colour = (name: string): RGB => sepia[name].split(' ').map(Number) as RGB;

// WCAG's contrast ratio of two sRGB colours.
function contrast(a: RGB, b: RGB): number {
  const lum = (rgb: RGB) =>
    rgb
      .map((c) => c / 255)
      .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
      .reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

describe('the sepia palette', () => {
  it.each([
    ['#ffffff', [255, 255, 239]],
    ['#000000', [0, 0, 0]],
    ['#3d3010', [64, 57, 44]],
    ['#6366f1', [163, 145, 113]],
  ] as Array<[string, RGB]>)('draws %s as the sepia filter drew it', (hex, drawn) => {
    expect(throughSepia(parseHex(hex))).toEqual(drawn);
  });

  it('leaves the light and dark themes with the colours they had', () => {
    expect(plainVariables()['--indigo-500']).toBe('99 102 241');
    expect(plainVariables()['--white']).toBe('255 255 255');
  });

  it('draws greys, the indigo accent and the paper colours as the filter did', () => {
    expect(colour('--gray-500')).toEqual(throughSepia(parseHex('#6b7280')));
    expect(colour('--indigo-600')).toEqual(throughSepia(parseHex('#4f46e5')));
    expect(colour('--sepia-page')).toEqual(throughSepia(parseHex(PAPER.page)));
  });

  it('keeps the corkboard mood colours apart from each other and from the strip of no mood', () => {
    const moods = ['--red-500', '--pink-400', '--yellow-400', '--blue-500', '--orange-500', '--purple-500', '--indigo-500', '--sepia-track'];
    for (const [i, a] of moods.entries()) {
      for (const b of moods.slice(i + 1)) {
        const distance = Math.hypot(...colour(a).map((c, k) => c - colour(b)[k]));
        expect(distance, `${a} against ${b}`).toBeGreaterThan(40);
      }
    }
  });

  it.each([
    ['errors', ['--red-600', '--red-700'], ([r, g, b]: RGB) => r > g + 60 && r > b + 60],
    ['success', ['--green-600', '--green-700', '--emerald-600'], ([r, g, b]: RGB) => g > r + 25 && g > b + 15],
    ['warnings', ['--orange-600', '--orange-700'], ([r, g, b]: RGB) => r > g + 40 && g > b],
  ] as Array<[string, string[], (rgb: RGB) => boolean]>)('keeps the hue of %s', (_, names, hue) => {
    for (const name of names) expect(hue(colour(name)), name).toBe(true);
  });

  it.each([
    ['error text on the paper', '--red-600', '--sepia-surface'],
    ['error text on its tint', '--red-700', '--red-50'],
    ['success text on its tint', '--green-700', '--green-100'],
    ['warning text on its tint', '--yellow-800', '--yellow-100'],
    ['a banner on an error', '--white', '--red-600'],
    ['a banner on the accent', '--white', '--indigo-600'],
  ])('gives %s at least 4.5:1', (_, text, background) => {
    expect(contrast(colour(text), colour(background))).toBeGreaterThanOrEqual(4.5);
  });
});
