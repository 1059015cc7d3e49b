// Five sprites moving every animation frame; after a warm-up, counts the frames drawn in three
// seconds of the page's clock and reports the rate.
const transport = window.__TUMBLEBY_TRANSPORT__;
const sprites = [];
for (let i = 0; i < 5; i++) {
  const sprite = document.createElement('div');
  sprite.className = 'sprite';
  document.body.appendChild(sprite);
  sprites.push(sprite);
}
const warmup = 1000, window_ms = 3000;
let started = null, frames = 0;
function frame(now) {
  if (started === null) started = now;
  const t = now - started;
  sprites.forEach((sprite, i) => {
    const x = (t * (0.1 + i * 0.03)) % (innerWidth - 64);
    sprite.style.transform = `translate(${x}px, ${i * 40}px)`;
  });
  if (t >= warmup) frames++;
  if (t >= warmup + window_ms) {
    transport.invoke('e2e_log', { fps: (frames * 1000) / (t - warmup) });
    return;
  }
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
