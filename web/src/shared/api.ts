// Where the web service's endpoints live.
export const API_VERSION = 'v1';
export const API_PREFIX = `/api/${API_VERSION}`;
