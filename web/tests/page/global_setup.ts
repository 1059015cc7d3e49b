/// <reference types="node" />
// Builds what the page tests load: the shipped pages (unless the build already made them, as
// CTest passes in TUMBLEBY_WEB_DIST) and the init script that installs the fake transport.
import { build } from 'esbuild';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export default async function globalSetup(): Promise<void> {
  const work = mkdtempSync(path.join(tmpdir(), 'tumbleby-page-tests-'));
  if (!process.env['TUMBLEBY_WEB_DIST']) {
    const dist = path.join(work, 'dist');
    execFileSync(process.execPath, [path.join(web, 'build.mjs'), '--out', dist], { stdio: 'inherit' });
    process.env['TUMBLEBY_WEB_DIST'] = dist;
  }
  const script = path.join(work, 'fake-transport.js');
  await build({
    entryPoints: [path.join(web, 'tests/support/browser_fake.ts')],
    outfile: script,
    bundle: true,
    format: 'iife',
    target: 'es2022',
    logLevel: 'warning',
  });
  process.env['TUMBLEBY_FAKE_TRANSPORT_SCRIPT'] = script;
}
