// The version of this page's release notes; the what's-new panel shows until it has been seen.
export const PAGE_VERSION = '0.3.16';
