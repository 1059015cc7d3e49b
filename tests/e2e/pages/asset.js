// Fetches local files on the asset scheme and reports status, range and bytes of each.
const transport = window.__TUMBLEBY_TRANSPORT__;
const data = new URLSearchParams(location.search).get('data');

async function probe(url, headers) {
  try {
    const response = await fetch(url, { headers: headers || {} });
    const body = new Uint8Array(await response.arrayBuffer());
    return { status: response.status, range: response.headers.get('content-range'), length: body.length, first: body[0] ?? null, type: response.headers.get('content-type') };
  } catch (error) {
    return { failed: String(error) };
  }
}

async function main() {
  // As the bridge forms them: the whole path as one encoded segment.
  const file = (path) => 'asset://localhost/' + encodeURIComponent(data + path);
  const results = {
    cache_file: await probe(file('/cache/bytes.bin')),
    library_deep: await probe(file('/library/a/b/c/clip.mp4')),
    range: await probe(file('/cache/bytes.bin'), { Range: 'bytes=10-19' }),
    suffix: await probe(file('/cache/bytes.bin'), { Range: 'bytes=-5' }),
    unsatisfiable: await probe(file('/cache/bytes.bin'), { Range: 'bytes=9999-' }),
    dotdot_encoded: await probe('asset://localhost' + data.split('/').map(encodeURIComponent).join('/') + '/cache/%2E%2E/settings.json'),
    dotdot_plain: await probe('asset://localhost' + data + '/cache/../settings.json'),
    settings: await probe(file('/settings.json')),
    symlink_out: await probe(file('/cache/escape.json')),
    lookalike: await probe(file('/cache-old/bytes.bin')),
    per_segment: await probe('asset://localhost' + data.split('/').map(encodeURIComponent).join('/') + '/cache/bytes.bin'),
    outside: await probe('asset://localhost/' + encodeURIComponent('/etc/passwd')),
    missing: await probe(file('/cache/missing.bin')),
  };
  await transport.invoke('e2e_log', { results });
  await transport.invoke('e2e_exit', { code: 0 });
}
main();
