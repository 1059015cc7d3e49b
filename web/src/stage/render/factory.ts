// The renderer for an animation, by its type.
import type { AnimationSpec } from '../engine/types';
import { FramesRenderer } from './frames_renderer';
import { ImageRenderer } from './image_renderer';
import type { Renderer } from './renderer';
import { SvgRenderer } from './svg_renderer';
import { VideoRenderer } from './video_renderer';

/** Renderers are shared by states that draw the same thing. */
export function animationKey(spec: AnimationSpec | undefined): string {
  const a = spec ?? {};
  return [a.type ?? 'image', a.src ?? '', (a.frames ?? []).join(','), a.fps ?? ''].join('|');
}

export function createRenderer(spec: AnimationSpec | undefined): Renderer {
  const a = spec ?? {};
  switch (a.type) {
    case 'svg':
      if (!a.src) throw new Error('svg animation without src');
      return new SvgRenderer(a.src);
    case 'video':
      if (!a.src) throw new Error('video animation without src');
      return new VideoRenderer(a.src);
    case 'frames':
      return new FramesRenderer(Array.isArray(a.frames) ? a.frames : [], a.fps ?? 12);
    default:
      if (!a.src) throw new Error('image animation without src');
      return new ImageRenderer(a.src);
  }
}
