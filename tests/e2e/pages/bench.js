// Round trips page -> native -> page, one after the other; reports median and p99 in ms.
const transport = window.__TUMBLEBY_TRANSPORT__;
const count = Number(new URLSearchParams(location.search).get('n') || 1000);
async function main() {
  for (let i = 0; i < 50; i++) await transport.invoke('e2e_log', { warm: i });
  const times = [];
  const started = performance.now();
  for (let i = 0; i < count; i++) {
    const before = performance.now();
    await transport.invoke('e2e_echo', { i, text: 'round trip' });
    times.push(performance.now() - before);
  }
  const total = performance.now() - started;
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  await transport.invoke('e2e_log', { bench: { count, median_ms: at(0.5), p99_ms: at(0.99), max_ms: times[times.length - 1], total_ms: total } });
  await transport.invoke('e2e_exit', { code: 0 });
}
main();
