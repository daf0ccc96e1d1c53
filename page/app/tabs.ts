import { Calendar, Globe, LayoutGrid, ListTree, MapPin, Network, Share2, Table2, TrendingUp, Users, type LucideIcon } from 'lucide-react';

export type TabId = 'structure' | 'corkboard' | 'outline' | 'characters' | 'locations' | 'worldnotes' | 'relationships' | 'crossref' | 'timeline' | 'progress';

export interface StoryTab {
  id: TabId;
  label: string;
  icon: LucideIcon;
  /** Fills the whole main area instead of standing beside the editor. */
  whole: boolean;
}

/** The story view's tabs, in rail order. */
export const STORY_TABS: StoryTab[] = [
  { id: 'structure', label: 'Structure', icon: ListTree, whole: false },
  { id: 'corkboard', label: 'Corkboard', icon: LayoutGrid, whole: true },
  { id: 'outline', label: 'Outline', icon: Table2, whole: true },
  { id: 'characters', label: 'Characters', icon: Users, whole: false },
  { id: 'locations', label: 'Locations', icon: MapPin, whole: false },
  { id: 'worldnotes', label: 'World Notes', icon: Globe, whole: false },
  { id: 'relationships', label: 'Relationships', icon: Share2, whole: true },
  { id: 'crossref', label: 'Cross-Reference', icon: Network, whole: false },
  { id: 'timeline', label: 'Timeline', icon: Calendar, whole: true },
  { id: 'progress', label: 'Progress', icon: TrendingUp, whole: true },
];
