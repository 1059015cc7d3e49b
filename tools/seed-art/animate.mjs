// Animated images: frames drawn as SVG here, rasterised by rsvg-convert, put together by
// img2webp (animated WebP) or ImageMagick's convert (GIF). The files are committed, so only a
// run of this generator needs those tools (Debian: librsvg2-bin, webp, imagemagick).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { creature } from './creatures.mjs';
import { n, svg } from './svg.mjs';

const inner = (text) => text.replace(/^<svg[^>]*>/, '').replace(/<\/svg>\n?$/, '');

function rasterise(frames, width, height, dir) {
  return frames.map((text, i) => {
    const source = path.join(dir, `f${String(i).padStart(2, '0')}.svg`);
    const png = source.replace(/\.svg$/, '.png');
    writeFileSync(source, text);
    execFileSync('rsvg-convert', ['-w', String(width), '-h', String(height), '-o', png, source]);
    return png;
  });
}

/** Bytes of an animated WebP of the frames (each shown `delayMs`), looping forever. */
export function animatedWebp(frames, width, height, delayMs) {
  const dir = mkdtempSync(path.join(tmpdir(), 'seed-webp-'));
  try {
    const pngs = rasterise(frames, width, height, dir);
    const out = path.join(dir, 'out.webp');
    execFileSync('img2webp', ['-loop', '0', '-lossy', '-q', '70', '-m', '6', '-d', String(delayMs), ...pngs, '-o', out], { stdio: 'ignore' });
    return readFileSync(out);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Bytes of a looping GIF of the frames, in few colours (the motion studies are two-tone). */
export function animatedGif(frames, width, height, delayMs) {
  const dir = mkdtempSync(path.join(tmpdir(), 'seed-gif-'));
  try {
    const pngs = rasterise(frames, width, height, dir);
    const out = path.join(dir, 'out.gif');
    execFileSync('convert', ['-delay', String(Math.round(delayMs / 10)), '-loop', '0', ...pngs, '+dither', '-colors', '16', '-layers', 'Optimize', out], { stdio: 'ignore' });
    return readFileSync(out);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// ---- animated characters (lulu/ and studio/) -------------------------------------------------

/** Frames of a character pose that breathes, bobs or hops over one cycle. */
export function characterCycle(look, pose, motion, count = 8) {
  return [...Array(count).keys()].map((i) => {
    const t = (i / count) * Math.PI * 2;
    const art = inner(creature(look, pose).body);
    let transform = '';
    if (motion === 'breathe') transform = `translate(0 ${n(112 - 112 * (1 + 0.03 * Math.sin(t)))}) scale(1 ${n(1 + 0.03 * Math.sin(t))})`;
    if (motion === 'bob') transform = `translate(0 ${n(-4 * Math.abs(Math.sin(t)))})`;
    if (motion === 'hop') transform = `translate(0 ${n(-16 * Math.max(0, Math.sin(t)))})`;
    if (motion === 'wiggle') transform = `rotate(${n(8 * Math.sin(t))} 60 20)`;
    const z = pose === 'sleep' ? `<circle cx="${n(96 + 4 * Math.sin(t))}" cy="${n(24 - 8 * (i / count))}" r="2" fill="#6a6aa8"/>` : '';
    return svg(120, 120, `<g transform="${transform}">${art}</g>${z}`);
  });
}

// ---- national-day images (bayram/) ------------------------------------------------------------

const wave = (t, x, amp) => amp * Math.sin(t + x / 26);

function flagPath(t, x0, y0, w, h) {
  const top = [];
  const bottom = [];
  for (let x = 0; x <= w; x += 10) {
    top.push(`${n(x0 + x)} ${n(y0 + wave(t, x, 4 * (x / w)))}`);
    bottom.unshift(`${n(x0 + x)} ${n(y0 + h + wave(t, x, 4 * (x / w)))}`);
  }
  return `M${top.join('L')}L${bottom.join('L')}z`;
}

export const NATIONAL_DAYS = {
  'cumhuriyet-flag': (t) => {
    const dy = (x) => wave(t, x, 4 * (x / 110));
    return svg(160, 120, `<path d="M20 6v112" stroke="#8a8a92" stroke-width="5" stroke-linecap="round"/><path d="${flagPath(t, 22, 14, 120, 76)}" fill="#e30a17"/>` +
      `<circle cx="${n(64)}" cy="${n(52 + dy(42))}" r="19" fill="#fff"/><circle cx="${n(69)}" cy="${n(52 + dy(47))}" r="15.2" fill="#e30a17"/>` +
      `<path d="M${n(88)} ${n(52 + dy(66))}l-12.5 4.1 7.7-10.6v13.1l-7.7-10.6z" fill="#fff"/>`);
  },
  'ucurtma-senligi': (t) => svg(160, 120, [[40, 40, '#e5484d', 0], [96, 28, '#3b82f6', 1.5], [128, 64, '#ffd34d', 3]].map(([x, y, c, p]) => {
    const dx = 4 * Math.sin(t + p);
    const dy = 3 * Math.cos(t + p);
    return `<path d="M${n(x + dx)} ${n(y + dy - 16)}l12 16-12 16-12-16z" fill="${c}"/><path d="M${n(x + dx)} ${n(y + dy + 16)}q${n(6 * Math.sin(t))} 20 -4 40" stroke="#888" stroke-width="1.5" fill="none"/>`;
  }).join('')),
  'genclik-mesalesi': (t) => svg(120, 140, `<path d="M50 70h20l-6 64h-8z" fill="#8a5a2b"/><path d="M44 62h32l-4 10H48z" fill="#c9a227"/>` +
    `<path d="M60 ${n(10 + 4 * Math.sin(t * 2))}q${n(18 + 3 * Math.sin(t))} 24 6 52h-12q-12-28 6-52z" fill="#f7931e"/><path d="M60 ${n(30 + 3 * Math.sin(t * 2 + 1))}q10 14 3 32h-6q-7-18 3-32z" fill="#ffd34d"/>`),
  'zafer-defnesi': (t) => svg(140, 120, [...Array(14).keys()].map((i) => {
    const side = i < 7 ? -1 : 1;
    const k = i % 7;
    const a = Math.PI / 2 + side * (0.35 + k * 0.33);
    const x = 70 + 44 * Math.cos(a);
    const y = 62 + 44 * Math.sin(a) * -1 + 20;
    return `<ellipse cx="${n(x)}" cy="${n(y)}" rx="11" ry="5" fill="${k % 2 ? '#3f8f4f' : '#56b168'}" transform="rotate(${n((-a * 180) / Math.PI + 90 * side + 4 * Math.sin(t + k))} ${n(x)} ${n(y)})"/>`;
  }).join('') + `<path d="M62 108h16l-8 8z" fill="#e30a17"/><circle cx="70" cy="20" r="${n(4 + Math.abs(Math.sin(t)))}" fill="#ffd34d"/>`),
  'anma-mumu': (t) => svg(100, 140, `<rect x="34" y="60" width="32" height="74" rx="4" fill="#f4efe6"/><rect x="34" y="60" width="32" height="8" rx="3" fill="#e6dfd2"/>` +
    `<path d="M50 ${n(18 + 2 * Math.sin(t * 2))}q${n(10 + 2 * Math.sin(t))} 18 0 36q${n(-10 + 2 * Math.sin(t))} -18 0 -36z" fill="#ffb020"/><path d="M50 ${n(32 + Math.sin(t * 2))}q5 10 0 18q-5-8 0-18z" fill="#fff3b0"/><path d="M50 54v8" stroke="#333" stroke-width="2"/>`),
};

// ---- motion studies (motion/) -------------------------------------------------------------------

const SEPIA = '#efe3c8';
const INK = '#3a2e22';
const grid = '<path d="M0 118h200" stroke="#c9b890" stroke-width="2"/>' + [...Array(10).keys()].map((i) => `<path d="M${i * 20 + 10} 0v118" stroke="#e2d4b4" stroke-width="1"/>`).join('');
const plate = (body) => svg(200, 140, `<rect width="200" height="140" fill="${SEPIA}"/>${grid}${body}`);
const limb = (points, w = 7) => `<path d="M${points.map(([x, y]) => `${n(x)} ${n(y)}`).join('L')}" stroke="${INK}" stroke-width="${w}" fill="none" stroke-linecap="round" stroke-linejoin="round"/>`;

function figure(t, { run = 1, lean = 0, jump = 0 }) {
  const hipX = 100 + lean;
  const hipY = 74 - jump;
  const swing = Math.sin(t) * 0.9 * run;
  const leg = (phase) => {
    const a = swing * phase;
    const knee = [hipX + 18 * Math.sin(a), hipY + 20 * Math.cos(a)];
    const foot = [knee[0] + 18 * Math.sin(a - 0.6 * Math.max(0, phase * Math.sin(t))), knee[1] + 20];
    return limb([[hipX, hipY], knee, foot]);
  };
  const arm = (phase) => limb([[hipX + lean * 0.3 + 2, hipY - 30], [hipX + 14 * Math.sin(-swing * phase), hipY - 14], [hipX + 22 * Math.sin(-swing * phase) + 6, hipY - 2]], 6);
  return leg(1) + leg(-1) + limb([[hipX, hipY], [hipX + lean * 0.4 + 3, hipY - 34]], 9) + arm(1) + arm(-1) + `<circle cx="${n(hipX + lean * 0.5 + 5)}" cy="${n(hipY - 46)}" r="9" fill="${INK}"/>`;
}

function horse(t) {
  const y = 62 - 4 * Math.abs(Math.sin(t));
  const legs = [[62, 0], [76, 1.2], [128, 2.6], [142, 3.6]].map(([x, p]) => {
    const a = 0.7 * Math.sin(t + p);
    const knee = [x + 16 * Math.sin(a), y + 18 + 14 * Math.cos(a)];
    return limb([[x, y + 14], knee, [knee[0] + 10 * Math.sin(a * 1.4), knee[1] + 20]], 6);
  }).join('');
  return `<ellipse cx="102" cy="${n(y + 6)}" rx="46" ry="16" fill="${INK}"/>` + limb([[140, y], [158, y - 22], [170, y - 12]], 12) + `<path d="M56 ${n(y)}q-18 4-22 ${n(18 + 6 * Math.sin(t))}" stroke="${INK}" stroke-width="5" fill="none"/>` + legs;
}

function bird(t) {
  const up = Math.sin(t);
  const y = 64 + 6 * Math.cos(t);
  return `<ellipse cx="100" cy="${n(y)}" rx="22" ry="9" fill="${INK}"/><circle cx="124" cy="${n(y - 4)}" r="7" fill="${INK}"/><path d="M130 ${n(y - 4)}l9 2-9 2z" fill="${INK}"/>` +
    `<path d="M96 ${n(y)}q-10 ${n(-44 * up)} -44 ${n(-36 * up + 6)}q30 6 56 ${n(36 * up)}z" fill="${INK}"/><path d="M78 ${n(y)}l-16 -6v12z" fill="${INK}"/>`;
}

function ball(t) {
  const phase = (t / (Math.PI * 2)) % 1;
  const h = 4 * phase * (1 - phase);
  const y = 106 - 84 * h;
  const squash = phase < 0.08 || phase > 0.92 ? 0.75 : 1;
  return `<ellipse cx="${n(30 + 140 * phase)}" cy="${n(y + (1 - squash) * 10)}" rx="${n(12 / squash)}" ry="${n(12 * squash)}" fill="${INK}"/><ellipse cx="${n(30 + 140 * phase)}" cy="118" rx="${n(12 - 6 * h)}" ry="3" fill="#b8a47c"/>`;
}

function cat(t) {
  const phase = (t / (Math.PI * 2)) % 1;
  const h = Math.max(0, Math.sin(phase * Math.PI));
  const x = 40 + 120 * phase;
  const y = 96 - 50 * h;
  const stretch = 1 + 0.5 * h;
  return `<ellipse cx="${n(x)}" cy="${n(y)}" rx="${n(24 * stretch)}" ry="${n(10 / stretch + 2)}" fill="${INK}"/><circle cx="${n(x + 24 * stretch)}" cy="${n(y - 8)}" r="8" fill="${INK}"/><path d="M${n(x + 20 * stretch)} ${n(y - 14)}l3-8 4 6zM${n(x + 26 * stretch)} ${n(y - 14)}l4-8 3 7z" fill="${INK}"/>` +
    limb([[x - 20 * stretch, y], [x - 34 * stretch, y - 10 + 16 * h]], 5) + limb([[x + 16 * stretch, y + 4], [x + 26 * stretch + 10 * h, y + 16 - 10 * h]], 5) + limb([[x - 14 * stretch, y + 4], [x - 24 * stretch - 10 * h, y + 16 - 8 * h]], 5);
}

function pendulum(t) {
  const a = 0.7 * Math.sin(t);
  const x = 100 + 80 * Math.sin(a);
  const y = 12 + 80 * Math.cos(a);
  return `<path d="M100 12L${n(x)} ${n(y)}" stroke="${INK}" stroke-width="2.5"/><circle cx="100" cy="12" r="4" fill="${INK}"/><circle cx="${n(x)}" cy="${n(y)}" r="12" fill="${INK}"/>`;
}

function rower(t) {
  const pull = (Math.sin(t) + 1) / 2;
  const hip = [96 - 14 * pull, 88];
  const shoulder = [hip[0] + 22 - 34 * pull, 60 + 6 * pull];
  const hand = [shoulder[0] + 34 - 20 * pull, 74];
  return `<path d="M20 100q80 14 160 0l-10 10H30z" fill="${INK}"/>` + limb([hip, shoulder], 9) + limb([shoulder, hand], 6) + `<circle cx="${n(shoulder[0] + 4)}" cy="${n(shoulder[1] - 12)}" r="8" fill="${INK}"/>` +
    limb([[hip[0], hip[1]], [hip[0] + 20 + 10 * pull, hip[1] - 16 + 12 * pull], [hip[0] + 40 + 14 * pull, 94]], 7) +
    `<path d="M${n(hand[0])} ${n(hand[1])}L${n(hand[0] + 40 - 60 * pull)} 122" stroke="#7a5a3a" stroke-width="4"/>`;
}

export const MOTION_STUDIES = {
  'galloping-horse': [10, (t) => plate(horse(t))],
  'runner-stride': [10, (t) => plate(figure(t, { run: 1, lean: 6 }))],
  'walking-figure': [10, (t) => plate(figure(t, { run: 0.55 }))],
  'bird-in-flight': [8, (t) => plate(bird(t))],
  'bouncing-ball': [12, (t) => plate(ball(t))],
  'leaping-cat': [10, (t) => plate(cat(t))],
  'swinging-pendulum': [12, (t) => plate(pendulum(t))],
  'rowing-stroke': [10, (t) => plate(rower(t))],
};

export const cycle = (count, draw) => [...Array(count).keys()].map((i) => draw((i / count) * Math.PI * 2));
