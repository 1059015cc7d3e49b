#!/usr/bin/env node
// A CONNECT proxy for tests only, on 127.0.0.1, ephemeral port. Every tunnel goes to
// 127.0.0.1 on the port asked for (or on --to PORT), whatever the name: it stands for a proxy
// that connects to whatever the name resolves to on its side, and never reaches beyond the
// machine. Each CONNECT target ("host:port") is appended to the log file before the tunnel
// opens; anything but CONNECT is answered 405.
//   node proxy.js --log FILE [--to PORT]    (first line on stdout: "fake-proxy listening PORT")
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');

const logIndex = process.argv.indexOf('--log');
if (logIndex < 0 || !process.argv[logIndex + 1]) {
  console.error('usage: proxy.js --log FILE');
  process.exit(2);
}
const logFile = process.argv[logIndex + 1];
const toIndex = process.argv.indexOf('--to');
const fixedPort = toIndex < 0 ? 0 : Number(process.argv[toIndex + 1]);

const server = http.createServer((req, res) => {
  res.writeHead(405, { 'content-type': 'text/plain' });
  res.end('CONNECT only\n');
});

server.on('connect', (req, client, head) => {
  const target = String(req.url);
  const colon = target.lastIndexOf(':');
  const port = Number(target.slice(colon + 1));
  if (colon <= 0 || !Number.isInteger(port) || port < 1 || port > 65535) {
    client.end('HTTP/1.1 400 Bad Request\r\n\r\n');
    return;
  }
  fs.appendFileSync(logFile, target + '\n');
  const upstream = net.connect(fixedPort || port, '127.0.0.1', () => {
    client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
    if (head && head.length) upstream.write(head);
    upstream.pipe(client);
    client.pipe(upstream);
  });
  upstream.on('error', () => client.end('HTTP/1.1 502 Bad Gateway\r\n\r\n'));
  client.on('error', () => upstream.destroy());
});

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`fake-proxy listening ${server.address().port}\n`);
});
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0));
