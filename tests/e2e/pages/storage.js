// Writes browser storage (?write=VALUE) or reports what it holds, then ends the program when
// asked (?exit=1).
const transport = window.__TUMBLEBY_TRANSPORT__;
const query = new URLSearchParams(location.search);
async function main() {
  const value = query.get('write');
  if (value !== null) localStorage.setItem('tumbleby.e2e', value);
  await transport.invoke('e2e_log', { stored: localStorage.getItem('tumbleby.e2e') });
  if (query.get('exit') === '1') await transport.invoke('e2e_exit', { code: 0 });
}
main();
