// Placeholder until the scene editor lands: renders nothing.
export function SceneEditor(): null {
  return null;
}
