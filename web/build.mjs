// Builds the pages into one folder: the two HTML pages, their script bundles, the style
// sheet and the seed catalogue with its sprites. The native build embeds that folder.
//   node build.mjs [--out DIR] [--development]
import { build } from 'esbuild';
import { cp, mkdir, rm, readdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const outFlag = process.argv.indexOf('--out');
const development = process.argv.includes('--development');
const out = path.resolve(outFlag >= 0 ? process.argv[outFlag + 1] : path.join(here, 'dist'));

await rm(out, { recursive: true, force: true });
await mkdir(out, { recursive: true });

await build({
  entryPoints: {
    library: path.join(here, 'src/library/main.tsx'),
    stage: path.join(here, 'src/stage/main.ts'),
  },
  outdir: out,
  bundle: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  sourcemap: false,
  legalComments: 'none',
  jsx: 'automatic',
  jsxImportSource: 'preact',
  logLevel: 'warning',
  // Folded at build time, so a release bundle holds no development-only address.
  define: { __TUMBLEBY_DEVELOPMENT__: String(development) },
});

// The library's first-paint script: a classic script that blocks the first paint, not a module.
await build({
  entryPoints: { library_look: path.join(here, 'src/library/look/first_paint.ts') },
  outdir: out,
  bundle: true,
  format: 'iife',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  logLevel: 'warning',
});

for (const page of ['index.html', 'stage.html']) {
  await cp(path.join(here, page), path.join(out, page));
}
for (const folder of ['styles', 'seed']) {
  const source = path.join(here, folder);
  if (existsSync(source) && (await readdir(source)).length > 0) {
    // Files named with a leading "_" are developer sheets (the sprites' contact sheet) that no
    // page loads; they stay out of the program.
    await cp(source, path.join(out, folder), { recursive: true, filter: (file) => !path.basename(file).startsWith('_') });
  }
}
