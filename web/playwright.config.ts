/// <reference types="node" />
import { defineConfig } from '@playwright/test';
import { accessSync, constants } from 'node:fs';
import path from 'node:path';

// Debian's chromium, found on PATH; nothing is downloaded. The sandbox is off only for root,
// where chromium refuses to start with it (Playwright then passes --no-sandbox itself); every
// browser gets a new empty profile from Playwright.
function chromiumOnPath(): string {
  for (const folder of (process.env['PATH'] ?? '').split(path.delimiter)) {
    const candidate = path.join(folder, 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error('chromium not found on PATH (scripts/debian-packages.txt installs it)');
}

export default defineConfig({
  testDir: 'tests/page',
  testMatch: '**/*.spec.ts',
  globalSetup: './tests/page/global_setup.ts',
  outputDir: process.env['TUMBLEBY_PAGE_TEST_OUTPUT'] ?? 'test-results',
  fullyParallel: true,
  forbidOnly: true,
  retries: 0,
  workers: 2,
  reporter: 'list',
  timeout: 30_000,
  use: {
    browserName: 'chromium',
    headless: true,
    launchOptions: {
      executablePath: chromiumOnPath(),
      chromiumSandbox: process.getuid?.() !== 0,
      args: [
        '--headless',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
  },
});
