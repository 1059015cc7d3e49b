import { defineConfig } from 'vitest/config';

// Every unit test runs twice: on UTC and on Istanbul's clock (UTC+3, no daylight saving), so a
// date rule that reads the local clock where it should not, or the other way round, fails.
export default defineConfig({
  // Unit tests see the pages as a release build makes them.
  define: { __TUMBLEBY_DEVELOPMENT__: 'false' },
  test: {
    include: ['tests/unit/**/*.test.ts', 'tests/unit/**/*.test.tsx'],
    environment: 'node',
    projects: [
      { extends: true, test: { name: 'utc', env: { TZ: 'UTC' } } },
      { extends: true, test: { name: 'istanbul', env: { TZ: 'Europe/Istanbul' } } },
    ],
  },
});
