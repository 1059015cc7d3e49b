// Set by the page build: true only in a development build.
declare const __TUMBLEBY_DEVELOPMENT__: boolean;
