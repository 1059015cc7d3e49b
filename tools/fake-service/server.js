#!/usr/bin/env node
// A stand-in for Tumbleby's web service, for tests only. HTTPS on 127.0.0.1, ephemeral ports.
// Answers every endpoint the native side calls with a plausible default, lets a test script
// any answer (status, headers, body, delay, hold), and records every request it receives.
// The control API lives under /__fake/ on the same listeners; see README.md.
'use strict';

const fs = require('node:fs');
const https = require('node:https');
const { performance } = require('node:perf_hooks');

const kControl = '/__fake/';
const kMaxBodyBytes = 64 * 1024 * 1024;
// A 2x2 JPEG, the default wallpaper picture.
const kJpeg = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAIBAQEBAQIBAQECAgICAgQDAgICAgUEBAMEBgUGBgYFBgYGBwkIBgcJBwYG' +
  'CAsICQoKCgoKBggLDAsKDAkKCgr/2wBDAQICAgICAgUDAwUKBwYHCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoK' +
  'CgoKCgoKCgoKCgoKCgoKCgoKCgr/wAARCAACAAIDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcI' +
  'CQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRol' +
  'JicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ip' +
  'qrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAA' +
  'AAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLR' +
  'ChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaX' +
  'mJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEA' +
  'PwD9YP8AgnB8CPgf4l/4J4/AXxF4i+DXhTUNQ1D4L+Frm/v73w7bSzXMz6Tas8kjshZ3ZiWLEkkkk0UUV/Nme/8AI7xX' +
  '/Xyf/pTP5E4l/wCSjxv/AF9qf+ls/9k=', 'base64');

function parseArgs(argv) {
  const args = { listeners: 1 };
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i];
    const value = argv[i + 1];
    if (name === '--cert') args.cert = value;
    else if (name === '--key') args.key = value;
    else if (name === '--script') args.script = value;
    else if (name === '--listeners') args.listeners = Number(value);
    else if (name === '--help') { args.help = true; continue; }
    else { throw new Error(`unknown argument ${name}`); }
    i++;
  }
  if (args.help) return args;
  if (!args.cert || !args.key) throw new Error('--cert and --key are required');
  if (!Number.isInteger(args.listeners) || args.listeners < 1 || args.listeners > 4) {
    throw new Error('--listeners takes 1 to 4');
  }
  return args;
}

// ---- state -------------------------------------------------------------------------------

const state = {
  routes: [],        // scripted answers, first match wins
  requests: [],      // the record, oldest first
  held: new Set(),   // requests waiting for a release
  inbox: [],         // scripted inbox replies, served to the next polls in order
  polls: new Set(),  // held inbox polls that a scripted reply answers at once
  waiters: new Set(),// control requests waiting for records
  connections: 0,    // TLS connections accepted, all listeners
  closed: 0,         // of those, closed again
  nextRoute: 1,
};

function reset() {
  state.routes = [];
  state.requests = [];
  state.inbox = [];
  for (const held of state.held) held.release();
  state.held.clear();
  state.polls.clear();
}

// The reply to a poll with cursor `since`: what the service holds by default, overridden by
// the members of a scripted reply.
function inboxReply(since, scripted) {
  return { cursor: since || '', pendingRequests: 0, duels: [], items: [], ...(scripted || {}) };
}

// ---- scripted routes ---------------------------------------------------------------------

function normaliseRoute(input) {
  if (typeof input !== 'object' || input === null) throw new Error('a route is an object');
  const route = {
    id: state.nextRoute++,
    method: (input.method || '*').toUpperCase(),
    path: input.path,
    pathPrefix: input.pathPrefix,
    status: input.status === undefined ? 200 : input.status,
    headers: input.headers || {},
    delayMs: input.delayMs || 0,
    hold: Boolean(input.hold),
    holdMs: input.holdMs,
    times: input.times,
    body: input.body,
    bodyBase64: input.bodyBase64,
    bodyBytes: input.bodyBytes,
    bodyFile: input.bodyFile,
    chunked: Boolean(input.chunked),
  };
  if (typeof route.path !== 'string' && typeof route.pathPrefix !== 'string') {
    throw new Error('a route needs path or pathPrefix');
  }
  if (input.redirect !== undefined) {
    route.status = input.status === undefined ? 302 : input.status;
    route.headers = { ...route.headers, location: input.redirect };
    if (route.body === undefined) route.body = '';
  }
  return route;
}

function matches(route, method, path) {
  if (route.method !== '*' && route.method !== method) return false;
  if (route.times !== undefined && route.times <= 0) return false;
  if (route.path !== undefined) return route.path === path;
  return path.startsWith(route.pathPrefix);
}

function routeBody(route) {
  if (route.bodyBase64 !== undefined) return Buffer.from(route.bodyBase64, 'base64');
  if (route.bodyBytes !== undefined) return Buffer.alloc(route.bodyBytes, 0x61);
  if (route.bodyFile !== undefined) return fs.readFileSync(route.bodyFile);
  if (route.body === undefined) return Buffer.alloc(0);
  if (typeof route.body === 'string') return Buffer.from(route.body);
  return Buffer.from(JSON.stringify(route.body));
}

function routeAnswer(route) {
  const headers = { ...route.headers };
  const hasType = Object.keys(headers).some((h) => h.toLowerCase() === 'content-type');
  if (!hasType && route.body !== undefined && typeof route.body !== 'string') {
    headers['content-type'] = 'application/json';
  }
  return { status: route.status, headers, body: routeBody(route), chunked: route.chunked };
}

// ---- default answers of the service ------------------------------------------------------

function json(status, value) {
  return { status, headers: { 'content-type': 'application/json' }, body: Buffer.from(JSON.stringify(value)) };
}

function signedIn(req) {
  return /^Bearer \S+$/.test(req.headers.authorization || '');
}

const kUnauthorized = { error: { code: 'unauthorized', message: 'Sign in first' } };

function readJson(text) {
  try { return JSON.parse(text); } catch { return null; }
}

// Returns { answer } or { holdSeconds, answer } for the inbox long poll.
function defaultAnswer(req, url, bodyText, seq) {
  const path = url.pathname;
  const method = req.method;
  if (method === 'GET' && path === '/api/v1/flags') return { answer: json(200, { flags: {} }) };
  if (method === 'POST' && path === '/api/v1/events') return { answer: json(200, { ok: true }) };
  if (method === 'GET' && path === '/api/v1/announcements') return { answer: json(200, { items: [] }) };
  if (path.startsWith('/api/v1/social') && !signedIn(req)) return { answer: json(401, kUnauthorized) };
  if (method === 'GET' && path === '/api/v1/social') return { answer: json(200, { friends: [] }) };
  if (method === 'GET' && path === '/api/v1/social/inbox') {
    const wait = Math.min(Math.max(Number(url.searchParams.get('wait')) || 0, 0), 60);
    const since = url.searchParams.get('since');
    if (state.inbox.length > 0) return { answer: json(200, inboxReply(since, state.inbox.shift())) };
    return { holdSeconds: wait, answer: json(200, inboxReply(since)), since };
  }
  if (method === 'POST' && path === '/api/v1/social/messages') {
    const input = readJson(bodyText) || {};
    return { answer: json(200, { ...input, id: `msg-${seq}`, createdAt: new Date().toISOString() }) };
  }
  if (method === 'POST' && path === '/api/v1/social/duels') {
    const input = readJson(bodyText) || {};
    const duel = {
      id: `duel-${seq}`, rev: 1, status: 'invited', inviter: true, theme: input.theme || 'rps',
      opponent: { id: input.to || '', username: input.to || '', displayName: input.to || '' },
      rounds: [], score: { mine: 0, theirs: 0 }, createdAt: new Date().toISOString(),
    };
    return { answer: json(200, duel) };
  }
  const duelAction = /^\/api\/v1\/social\/duels\/([A-Za-z0-9_-]{1,64})\/(accept|decline|cancel|pick)$/.exec(path);
  if (method === 'POST' && duelAction) {
    const status = { accept: 'active', decline: 'declined', cancel: 'cancelled', pick: 'active' }[duelAction[2]];
    return { answer: json(200, { id: duelAction[1], rev: seq, status, inviter: false }) };
  }
  if ((method === 'GET' || method === 'HEAD') && /^\/wallpapers\/[a-z0-9-]+\.jpg$/.test(path)) {
    return { answer: { status: 200, headers: { 'content-type': 'image/jpeg' }, body: kJpeg } };
  }
  return { answer: json(404, { error: { code: 'not_found', message: 'Not found' } }) };
}

// ---- the record --------------------------------------------------------------------------

function recordMatches(record, query) {
  if (query.path && record.path !== query.path) return false;
  if (query.method && record.method !== query.method.toUpperCase()) return false;
  if (query.aborted === '1' && !record.aborted) return false;
  return true;
}

function countMatching(query) {
  return state.requests.filter((r) => recordMatches(r, query)).length;
}

function notifyWaiters() {
  for (const waiter of state.waiters) waiter.check();
}

// ---- control API -------------------------------------------------------------------------

function control(req, res, url, bodyText) {
  const name = url.pathname.slice(kControl.length);
  const query = Object.fromEntries(url.searchParams);
  const send = (status, value) => {
    const body = Buffer.from(JSON.stringify(value));
    res.writeHead(status, { 'content-type': 'application/json', 'content-length': body.length });
    res.end(body);
  };
  try {
    if (name === 'routes' && req.method === 'POST') {
      const input = readJson(bodyText);
      const list = Array.isArray(input) ? input : [input];
      const added = list.map(normaliseRoute);
      state.routes.push(...added);
      return send(200, { ids: added.map((r) => r.id) });
    }
    if (name === 'routes' && req.method === 'DELETE') { state.routes = []; return send(200, {}); }
    if (name === 'inbox' && req.method === 'POST') {
      const input = readJson(bodyText);
      const list = Array.isArray(input) ? input : [input];
      if (list.some((r) => typeof r !== 'object' || r === null)) throw new Error('an inbox reply is an object');
      state.inbox.push(...list);
      let delivered = 0;
      for (const poll of [...state.polls]) {
        if (state.inbox.length === 0) break;
        poll.deliver(state.inbox.shift());
        delivered++;
      }
      return send(200, { queued: state.inbox.length, delivered });
    }
    if (name === 'reset' && req.method === 'POST') { reset(); return send(200, {}); }
    if (name === 'requests' && req.method === 'GET') {
      return send(200, state.requests.filter((r) => recordMatches(r, query)));
    }
    if (name === 'release' && req.method === 'POST') {
      let released = 0;
      for (const held of [...state.held]) {
        if (!query.path || held.path === query.path) { held.release(); released++; }
      }
      return send(200, { released });
    }
    if (name === 'stats' && req.method === 'GET') {
      return send(200, {
        connections: state.connections, closed: state.closed, requests: state.requests.length, held: state.held.size,
      });
    }
    if (name === 'wait' && req.method === 'GET') {
      // Answers once `count` recorded requests match (path, method, aborted=1), or at timeoutMs;
      // with closed=N, once N connections have closed.
      const count = Number(query.count || 1);
      const found = () => (query.closed !== undefined ? state.closed : countMatching(query));
      const wanted = query.closed !== undefined ? Number(query.closed) : count;
      const timeoutMs = Math.min(Number(query.timeoutMs || 10000), 60000);
      const waiter = {
        check() {
          const seen = found();
          if (seen >= wanted) { finish(seen); }
        },
      };
      const finish = (found) => {
        clearTimeout(waiter.timer);
        state.waiters.delete(waiter);
        send(200, { count: found });
      };
      waiter.timer = setTimeout(() => finish(found()), timeoutMs);
      state.waiters.add(waiter);
      waiter.check();
      return undefined;
    }
    return send(404, { error: 'unknown control request' });
  } catch (error) {
    return send(400, { error: String(error.message || error) });
  }
}

// ---- serving -----------------------------------------------------------------------------

function writeAnswer(res, answer, method) {
  const headers = { ...answer.headers };
  if (!answer.chunked) headers['content-length'] = answer.body.length;
  res.writeHead(answer.status, headers);
  if (method === 'HEAD') res.end();
  else res.end(answer.body);
}

function serve(req, res, port, startedAt) {
  const chunks = [];
  let size = 0;
  req.on('data', (chunk) => {
    size += chunk.length;
    if (size <= kMaxBodyBytes) chunks.push(chunk);
  });
  req.on('end', () => {
    const url = new URL(req.url, 'https://127.0.0.1');
    const body = Buffer.concat(chunks);
    if (url.pathname.startsWith(kControl)) return control(req, res, url, body.toString('utf8'));

    const record = {
      seq: state.requests.length + 1,
      method: req.method,
      path: url.pathname,
      query: url.search.startsWith('?') ? url.search.slice(1) : url.search,
      headers: { ...req.headers },
      body: body.toString('utf8'),
      bodyBytes: body.length,
      at: performance.now() - startedAt,
      port,
      connection: req.socket.fakeConnection,
      aborted: false,
    };
    state.requests.push(record);

    let answer;
    let holdSeconds;
    let since;
    const route = state.routes.find((r) => matches(r, req.method, url.pathname));
    if (route) {
      if (route.times !== undefined) route.times--;
      answer = routeAnswer(route);
      if (route.hold) holdSeconds = route.holdMs === undefined ? Infinity : route.holdMs / 1000;
    } else {
      ({ answer, holdSeconds, since } = defaultAnswer(req, url, record.body, record.seq));
    }
    const delayMs = route ? route.delayMs : 0;

    let done = false;
    const respond = () => {
      if (done) return;
      done = true;
      state.held.delete(held);
      state.polls.delete(held);
      clearTimeout(held.timer);
      if (res.destroyed) return;
      const write = () => { if (!res.destroyed) writeAnswer(res, answer, req.method); };
      // setTimeout waits at least 1 ms even for 0, which would dominate every answer.
      if (delayMs > 0) setTimeout(write, delayMs);
      else write();
    };
    const held = { path: url.pathname, release: respond };
    res.on('close', () => {
      if (!res.writableFinished) {
        record.aborted = true;
        record.abortedAt = performance.now() - startedAt;
        done = true;
        state.held.delete(held);
        state.polls.delete(held);
        clearTimeout(held.timer);
        notifyWaiters();
      }
    });
    notifyWaiters();
    if (since !== undefined) {
      held.deliver = (scripted) => { answer = json(200, inboxReply(since, scripted)); respond(); };
    }
    if (holdSeconds !== undefined && holdSeconds > 0) {
      state.held.add(held);
      if (held.deliver) state.polls.add(held);
      if (holdSeconds !== Infinity) held.timer = setTimeout(respond, holdSeconds * 1000);
    } else {
      respond();
    }
    return undefined;
  });
}

function listen(options, startedAt) {
  return new Promise((resolve, reject) => {
    const server = https.createServer(options);
    server.keepAliveTimeout = 120000;
    server.headersTimeout = 130000;
    server.requestTimeout = 0;
    server.on('secureConnection', (socket) => {
      state.connections++;
      socket.fakeConnection = state.connections;
      socket.on('close', () => { state.closed++; notifyWaiters(); });
    });
    server.on('request', (req, res) => serve(req, res, server.address().port, startedAt));
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  if (args.help) {
    process.stdout.write('usage: server.js --cert CERT.pem --key KEY.pem [--script routes.json] [--listeners N]\n');
    return;
  }
  if (args.script) {
    const script = JSON.parse(fs.readFileSync(args.script, 'utf8'));
    state.routes.push(...(Array.isArray(script) ? script : script.routes || []).map(normaliseRoute));
  }
  const options = { cert: fs.readFileSync(args.cert), key: fs.readFileSync(args.key) };
  const startedAt = performance.now();
  const servers = [];
  for (let i = 0; i < args.listeners; i++) servers.push(await listen(options, startedAt));
  process.stdout.write(`fake-service listening ${servers.map((s) => s.address().port).join(' ')}\n`);
  const stop = () => { for (const s of servers) s.close(); process.exit(0); };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((error) => {
  process.stderr.write(`fake-service: ${error.message || error}\n`);
  process.exit(2);
});
