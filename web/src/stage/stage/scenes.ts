// The host's registered scenes (the hooks a scene may have: `StageScene` in host.ts). A scene that
// throws is logged and skipped, so one broken feature leaves the others and the stage running.
export class SceneRegistry<Scene extends { readonly name: string }> {
  private readonly scenes: Scene[] = [];

  register(scene: Scene): () => void {
    this.scenes.push(scene);
    return () => {
      const index = this.scenes.indexOf(scene);
      if (index >= 0) this.scenes.splice(index, 1);
    };
  }

  get all(): readonly Scene[] {
    return this.scenes;
  }

  each(fn: (scene: Scene) => void): void {
    for (const scene of [...this.scenes]) {
      try {
        fn(scene);
      } catch (error) {
        console.warn(`[stage] scene ${scene.name} failed`, error);
      }
    }
  }

  some(fn: (scene: Scene) => boolean | undefined): boolean {
    return this.scenes.some((scene) => {
      try {
        return fn(scene) === true;
      } catch (error) {
        console.warn(`[stage] scene ${scene.name} failed`, error);
        return false;
      }
    });
  }
}
