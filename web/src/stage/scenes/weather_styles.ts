// The look of the seasonal weather: the layer under the characters, drifts, falling things,
// figures, visitors and vehicles, and the build button. Loops run only while their element
// exists; every visitor and vehicle is removed when its crossing ends.
export const WEATHER_CSS = `
.wx { position: absolute; inset: 0; pointer-events: none; contain: strict; overflow: hidden;
  --s1: #ffffff; --s2: #dfe8f5; --sh: rgba(90,110,150,.28); --rim: #c9d6ea; --ic: #e8f4ff; --dk: rgba(120,140,180,.22); }
.wx.dusk { --s1: #f4efff; --s2: #cfd2ec; --sh: rgba(70,60,120,.32); --rim: #b9bcd9; --ic: #dfe6ff; --dk: rgba(90,90,150,.26); }
.wx.night { --s1: #dfe6f7; --s2: #a9b6d3; --sh: rgba(20,30,70,.4); --rim: #8c9bc0; --ic: #c6d4f2; --dk: rgba(40,50,100,.3); }
.wx.hidden { display: none; }
.wx-canvas { position: absolute; left: 0; top: 0; pointer-events: none; }
.wx-p { position: absolute; pointer-events: none; overflow: visible; }
.wx-p.invisible { visibility: hidden; }
.wx-p svg { position: absolute; left: 0; top: 0; overflow: visible; }
.wx-p canvas { position: absolute; pointer-events: none; }
.wx-p .sh { fill: var(--sh); }
.wx-p .bd { fill: url(#wx-snow-g); stroke: var(--rim); stroke-width: .6; }
.wx-p .hl { fill: rgba(255,255,255,.75); }
.wx-p .dk { fill: var(--dk); }
.wx-p .sp { fill: #ffffff; }
.wx-p .ic { fill: var(--ic); }
.wx-mound { position: absolute; bottom: 0; border-radius: 50% 50% 8% 8% / 100% 100% 10% 10%; }
.wx.spring .wx-mound { background: #f6c6d6; box-shadow: inset 0 -2px 0 rgba(200,110,140,.35); }
.wx.autumn .wx-mound { background: #d9823a; box-shadow: inset 0 -2px 0 rgba(120,60,20,.35); }
.wx.night .wx-mound { filter: brightness(.65); }
.wx.dusk .wx-mound { filter: brightness(.85) saturate(.9); }
.wx-spark { position: absolute; width: 3px; height: 3px; border-radius: 50%; background: #fff; opacity: .85; }
.wx-drip { position: absolute; top: 100%; width: 3px; border-radius: 0 0 2px 2px; }
.wx.spring .wx-drip { background: #f2b3c8; }
.wx.autumn .wx-drip { background: #c96a2b; }
.wx-f { position: absolute; left: 0; top: 0; will-change: transform; }
.wx-f.petal { background: #f7b7cc; border-radius: 80% 10% 80% 10%; }
.wx-f.leaf { background: var(--c); border-radius: 0 80% 0 80%; }
.wx-f.leaf::after { content: ''; position: absolute; left: 15%; top: 48%; width: 70%; height: 1px; background: rgba(80,30,10,.5); transform: rotate(-40deg); }
.wx-f.bf { background: radial-gradient(circle at 30% 50%, var(--c) 0 45%, transparent 46%), radial-gradient(circle at 70% 50%, var(--c) 0 45%, transparent 46%); }
.wx-f.bf::after { content: ''; position: absolute; left: 46%; top: 15%; width: 8%; height: 70%; background: #3b2c26; border-radius: 2px; }
.wx-f.seed { background: radial-gradient(circle, rgba(255,255,255,.95) 0 18%, rgba(255,255,255,.35) 20% 60%, transparent 62%); }
.wx-f.ff { background: radial-gradient(circle, #fff9c4 0 15%, rgba(255,236,120,.7) 25%, transparent 65%); }
.wx-crumb, .wx-ball { position: absolute; border-radius: 50%; pointer-events: none; }
.wx-crumb { width: 5px; height: 5px; }
.wx.spring .wx-crumb { background: #f6c6d6; }
.wx.autumn .wx-crumb { background: #d9823a; }
.wx.summer .wx-crumb { background: #e6c27a; }
.wx-ball { width: 10px; height: 10px; background: #fff; box-shadow: inset -2px -2px 0 #c9d6ea; }
.wx.summer .wx-ball { background: #7ec8f2; box-shadow: none; }
.wx.spring .wx-ball { background: #f7b7cc; box-shadow: none; }
.wx.autumn .wx-ball { background: #d9823a; box-shadow: none; }
.wx-man, .wx-santa, .wx-elf, .wx-gift, .wx-run, .wx-yeti, .wx-peng, .wx-plow { position: absolute; pointer-events: none; }
.wx-man img, .wx-santa img, .wx-elf img, .wx-gift img, .wx-run img, .wx-yeti img, .wx-peng img, .wx-plow img { width: 100%; height: 100%; display: block; }
.wx .flip img { transform: scaleX(-1); }
.wx-mound.push { background: #ffffff; }
.wx-tool { position: absolute; font-size: 22px; pointer-events: none; transform-origin: 50% 90%; }
.wx-build { position: absolute; width: 34px; height: 34px; border-radius: 50%; border: 2px solid #3b2c26; background: #fffaf2;
  font-size: 18px; line-height: 30px; text-align: center; padding: 0; cursor: pointer; pointer-events: auto;
  box-shadow: 0 2px 6px rgba(0,0,0,.25); transition: transform .15s; }
.wx-build:hover { transform: scale(1.08); }
.wx-build::before { content: ''; position: absolute; inset: -4px; border-radius: 50%; border: 2px solid rgba(255,255,255,.9);
  animation: wx-ring 1s ease-out 2; opacity: 0; }
.wx-build::after { content: attr(data-label); position: absolute; left: 40px; top: 5px; white-space: nowrap; font: 600 12px/18px "Tumbleby Emoji", system-ui, sans-serif;
  color: #3b2c26; background: #fffaf2; border-radius: 9px; padding: 0 8px; border: 1px solid #3b2c26; }
.wx-build.is-left::after { left: auto; right: 40px; }
@keyframes wx-ring { from { transform: scale(.8); opacity: .9; } to { transform: scale(1.5); opacity: 0; } }
@media (prefers-reduced-motion: reduce) { .wx-build::before { animation: none; } .wx-build { transition: none; } }
`;
