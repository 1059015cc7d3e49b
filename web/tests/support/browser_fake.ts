// Bundled into the init script of the page tests: the fake transport in place before any page
// script runs, with its controls on `window.__TUMBLEBY_FAKE__`.
import { installFakeTransport } from './fake_transport';

(globalThis as Record<string, unknown>)['__TUMBLEBY_FAKE__'] = installFakeTransport();
