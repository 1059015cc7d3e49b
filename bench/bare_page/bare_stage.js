// The least a stage page can do for a scene: N walkers (the built-in walk drawings, their own
// animations stepped with each frame) moving along the bottom at FPS frames a second with one
// timeout, and optionally a full-screen canvas of SNOW flakes stepped at SNOW_FPS. No engine,
// no hit regions, no reports: what is left is what drawing the scene costs.
const query = new URLSearchParams(location.search);
const walkers = Number(query.get('walkers') ?? 5);
const fps = Number(query.get('fps') ?? 30);
const snow = Number(query.get('snow') ?? 0);
const snowFps = Number(query.get('snow_fps') ?? 15);
const files = (query.get('sprites') ?? 'pal-walk.svg').split(',');

async function start() {
  const sprites = [];
  for (let i = 0; i < walkers; i++) {
    const element = document.createElement('div');
    element.className = 'walker';
    element.innerHTML = await (await fetch(files[i % files.length])).text();
    document.body.append(element);
    const animations = element.getAnimations({ subtree: true });
    for (const animation of animations) animation.pause();
    sprites.push({ element, animations, x: 100 + 340 * i, dir: i % 2 ? -1 : 1 });
  }
  let last = performance.now();
  let t = 0;
  const step = () => {
    const now = performance.now();
    const dt = Math.min(250, now - last);
    last = now;
    t += dt;
    for (const sprite of sprites) {
      sprite.x += sprite.dir * 0.05 * dt;
      if (sprite.x < 0 || sprite.x > innerWidth - 180) sprite.dir = -sprite.dir;
      sprite.element.style.transform = `translate3d(${sprite.x.toFixed(1)}px, ${innerHeight - 204}px, 0)`;
      for (const animation of sprite.animations) animation.currentTime = t;
    }
    setTimeout(step, 1000 / fps);
  };
  if (walkers > 0) step();
  if (snow > 0) startSnow();
}

function startSnow() {
  const canvas = document.createElement('canvas');
  canvas.width = innerWidth;
  canvas.height = innerHeight;
  document.body.prepend(canvas);
  const ctx = canvas.getContext('2d');
  const flakes = Array.from({ length: snow }, () => ({ x: Math.random() * innerWidth, y: Math.random() * innerHeight, v: 23 + 57 * Math.random(), s: 0.7 + 2.2 * Math.random() }));
  let last = performance.now();
  const step = () => {
    const now = performance.now();
    const dt = Math.min(0.25, (now - last) / 1000);
    last = now;
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = 'rgba(255,255,255,.8)';
    for (const flake of flakes) {
      flake.y = (flake.y + flake.v * dt) % (innerHeight + 12);
      ctx.fillRect(flake.x, flake.y, 2 * flake.s, 2 * flake.s);
    }
    setTimeout(step, 1000 / snowFps);
  };
  step();
}

start();
