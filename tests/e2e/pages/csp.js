// Reports whether the inline script ran and which policy the page was served with.
const transport = window.__TUMBLEBY_TRANSPORT__;
async function main() {
  const response = await fetch(location.href);
  const results = {
    inline_ran: window.__inlineRan === true,
    policy: response.headers.get('content-security-policy'),
    style_attribute_width: document.getElementById('styled').getBoundingClientRect().width,
  };
  await transport.invoke('e2e_log', { results });
  await transport.invoke('e2e_exit', { code: 0 });
}
main();
