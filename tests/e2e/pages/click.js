// Reports every click the page receives, and when its first frames are on screen.
document.addEventListener('mousedown', (event) => {
  window.__TUMBLEBY_TRANSPORT__.invoke('e2e_log', { clicked: [event.clientX, event.clientY] });
});
requestAnimationFrame(() => requestAnimationFrame(() => {
  window.__TUMBLEBY_TRANSPORT__.invoke('e2e_log', { painted: true });
}));
