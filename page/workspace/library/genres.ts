/** Genres offered for a story; the stored value is the label itself. */
export const GENRES = [
  'Fantasy',
  'Science Fiction',
  'Mystery',
  'Thriller',
  'Romance',
  'Literary Fiction',
  'Horror',
  'Historical Fiction',
  'Adventure',
  'Other',
];
