import type { Language } from './language';

export interface Category {
  slug: string;
  name: string;
  nameTr: string;
  emoji: string;
  color: string;
}

export const CATEGORIES: readonly Category[] = [
  { slug: 'seasonal', name: 'Seasonal', nameTr: 'Sezonluk', emoji: '🎄', color: '#3DDC97' },
  { slug: 'real-gifs', name: 'Real GIFs', nameTr: "Gerçek GIF'ler", emoji: '🎞️', color: '#FF9F43' },
  { slug: 'funny', name: 'Funny', nameTr: 'Komik', emoji: '😂', color: '#FFB020' },
  { slug: 'meme', name: 'Meme', nameTr: 'Meme', emoji: '🐸', color: '#7BD85B' },
  { slug: 'animals', name: 'Animals', nameTr: 'Hayvanlar', emoji: '🐱', color: '#FF8A5B' },
  { slug: 'cute', name: 'Cute', nameTr: 'Sevimli', emoji: '🩷', color: '#FF6FB5' },
  { slug: 'gaming', name: 'Gaming', nameTr: 'Oyun', emoji: '🎮', color: '#6C7BFF' },
  { slug: 'anime-inspired', name: 'Anime Inspired', nameTr: 'Anime Esintili', emoji: '🌸', color: '#F28BD8' },
  { slug: 'relaxing', name: 'Relaxing', nameTr: 'Rahatlatıcı', emoji: '🍵', color: '#5CCFB0' },
  { slug: 'ambient', name: 'Ambient', nameTr: 'Ambiyans', emoji: '🌙', color: '#7AA2FF' },
  { slug: 'pixel-art', name: 'Pixel Art', nameTr: 'Piksel Sanat', emoji: '👾', color: '#B07BFF' },
  { slug: 'fantasy', name: 'Fantasy', nameTr: 'Fantastik', emoji: '🐉', color: '#C77DFF' },
  { slug: 'horror', name: 'Horror', nameTr: 'Korku', emoji: '👻', color: '#9A9AB0' },
  { slug: 'sci-fi', name: 'Sci-Fi', nameTr: 'Bilim Kurgu', emoji: '🛸', color: '#3DD6F5' },
  { slug: 'retro', name: 'Retro', nameTr: 'Retro', emoji: '📼', color: '#FF7A59' },
  { slug: 'effects', name: 'Effects', nameTr: 'Efektler', emoji: '✨', color: '#FFD84D' },
  { slug: 'cars', name: 'Cars', nameTr: 'Arabalar', emoji: '🏎️', color: '#FF4D4D' },
  { slug: 'sports', name: 'Sports', nameTr: 'Spor', emoji: '⚽', color: '#2FC86B' },
  { slug: 'hobbies', name: 'Hobbies & Adventure', nameTr: 'Hobi & Macera', emoji: '🎣', color: '#E0A43C' },
];

/** The category's name in the language; an unknown slug is shown as it is. */
export function categoryName(slug: string, language: Language): string {
  const category = CATEGORIES.find((row) => row.slug === slug);
  if (!category) return slug;
  return language === 'tr' ? category.nameTr : category.name;
}
