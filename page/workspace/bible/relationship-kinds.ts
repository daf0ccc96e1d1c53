// The kinds a relationship may have; any other text is the writer's own.
export const RELATIONSHIP_KINDS = ['family', 'friend', 'rival', 'love', 'ally', 'enemy'] as const;

/** The line's colour class in the graph and the badge's in lists, by kind (the writer's own grey). */
export function kindTone(kind: string): string {
  switch (kind) {
    case 'family':
      return 'kind-family';
    case 'friend':
      return 'kind-friend';
    case 'love':
      return 'kind-love';
    case 'ally':
      return 'kind-ally';
    case 'rival':
      return 'kind-rival';
    case 'enemy':
      return 'kind-enemy';
    default:
      return 'kind-own';
  }
}
