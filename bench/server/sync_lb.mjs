// The sync service behind Debian's HAProxy, with an instance lost under load (make test-sync-lb).
//
// A throwaway certificate, PostgreSQL, two velnor-sync-server instances trusting HAProxy's
// X-Forwarded-For, and HAProxy terminating TLS and checking /health. 50 devices in 10 accounts
// push and pull through HAProxy; one instance is killed with SIGKILL and started again, then
// PostgreSQL is restarted, both under load. Devices retry by themselves, like the application:
// a batch whose push was not acknowledged goes out again. At the end every pushed row must be
// acknowledged, stored once and on every other device of its account; exits 1 otherwise.
// Then figures: the load straight to one instance against through HAProxy.
//
//   LB_SECONDS (45)          length of the run with the instance lost and PostgreSQL restarted
//   LB_FIGURE_SECONDS (10)   length of each figure run
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const serverBin = path.join(root, process.env.BUILD ?? 'build', 'bin', 'velnor-sync-server');
const seconds = Number(process.env.LB_SECONDS ?? 45);
const figureSeconds = Number(process.env.LB_FIGURE_SECONDS ?? 10);
const ACCOUNTS = 10;
const DEVICES_PER = 5;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-lb-'));
const children = new Set();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
    s.on('error', reject);
  });
}

function run(cmd, args, opts = {}) {
  return execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], ...opts }).toString();
}

function start(name, cmd, args) {
  const log = fs.openSync(path.join(dir, `${name}.log`), 'a');
  const child = spawn(cmd, args, { stdio: ['ignore', log, log] });
  children.add(child);
  child.on('exit', () => children.delete(child));
  return child;
}

function waitFor(what, check, tries = 600) {
  return (async () => {
    for (let i = 0; i < tries; ++i) {
      if (await check()) return;
      await sleep(50);
    }
    throw new Error(`${what} did not happen`);
  })();
}

// --- PostgreSQL, run as its own user when this runs as root ---------------------------------
const pgBin = fs
  .readdirSync('/usr/lib/postgresql')
  .map((v) => `/usr/lib/postgresql/${v}/bin`)
  .filter((b) => fs.existsSync(`${b}/initdb`))
  .sort()
  .pop();
const asRoot = process.getuid() === 0;
const pgDir = path.join(dir, 'pg');
fs.mkdirSync(pgDir);
// PostgreSQL's own user must reach its folder through ours.
if (asRoot) {
  fs.chmodSync(dir, 0o711);
  run('chown', ['postgres', pgDir]);
}
const pgPort = await freePort();
const pg = (tool, args) =>
  asRoot ? run('runuser', ['-u', 'postgres', '--', `${pgBin}/${tool}`, ...args]) : run(`${pgBin}/${tool}`, args);
const pgOptions = `-p ${pgPort} -k ${pgDir} -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200`;
pg('initdb', ['-D', `${pgDir}/data`, '-A', 'trust', '-U', 'velnor', '--no-sync']);
pg('pg_ctl', ['-D', `${pgDir}/data`, '-l', `${pgDir}/server.log`, '-o', pgOptions, '-w', 'start']);
const dbUrl = `postgresql://velnor@127.0.0.1:${pgPort}/postgres`;
const psql = (sql) => run('psql', [dbUrl, '-tAc', sql]).trim();

// --- Certificate, instances, HAProxy ---------------------------------------------------------
run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
  '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', `${dir}/key.pem`, '-out', `${dir}/cert.pem`]);
fs.writeFileSync(`${dir}/haproxy.pem`, fs.readFileSync(`${dir}/cert.pem`) + fs.readFileSync(`${dir}/key.pem`));
const ca = fs.readFileSync(`${dir}/cert.pem`);

const instancePorts = [await freePort(), await freePort()];
const lbPort = await freePort();
const instances = [];
function startInstance(i) {
  instances[i] = start(`instance${i}`, serverBin, [
    '--listen', `127.0.0.1:${instancePorts[i]}`, '--db', dbUrl, '--dev', '--trusted-proxy', '127.0.0.1',
    '--rate-limit-address', '1000000', '--rate-limit-account', '1000000',
  ]);
}
const healthy = (port) =>
  new Promise((resolve) => {
    http.get({ host: '127.0.0.1', port, path: '/health' }, (res) => { res.resume(); resolve(res.statusCode === 200); })
      .on('error', () => resolve(false));
  });
startInstance(0);
await waitFor('instance 0 healthy', () => healthy(instancePorts[0]));
startInstance(1);
await waitFor('instance 1 healthy', () => healthy(instancePorts[1]));

fs.writeFileSync(`${dir}/haproxy.cfg`, `
global
  maxconn 4096
defaults
  mode http
  timeout connect 2s
  timeout client 60s
  timeout server 60s
  retries 3
  option redispatch
frontend sync
  bind 127.0.0.1:${lbPort} ssl crt ${dir}/haproxy.pem
  option forwardfor
  default_backend instances
backend instances
  balance roundrobin
  option httpchk GET /health
  http-check expect status 200
  server a 127.0.0.1:${instancePorts[0]} check inter 500ms fall 2 rise 2
  server b 127.0.0.1:${instancePorts[1]} check inter 500ms fall 2 rise 2
`);
start('haproxy', 'haproxy', ['-db', '-f', `${dir}/haproxy.cfg`]);

// --- A small client -------------------------------------------------------------------------
function client(port, tls) {
  const agent = tls ? new https.Agent({ keepAlive: true, ca, maxSockets: 1 }) : new http.Agent({ keepAlive: true, maxSockets: 1 });
  const mod = tls ? https : http;
  return (method, p, body, token) =>
    new Promise((resolve, reject) => {
      const text = body === undefined ? undefined : JSON.stringify(body);
      const headers = { 'Content-Type': 'application/json' };
      if (token) headers.Authorization = `Bearer ${token}`;
      if (text !== undefined) headers['Content-Length'] = Buffer.byteLength(text);
      const req = mod.request({ host: '127.0.0.1', port, method, path: p, headers, agent, servername: undefined }, (res) => {
        const parts = [];
        res.on('data', (d) => parts.push(d));
        res.on('end', () => {
          const raw = Buffer.concat(parts).toString();
          let j = null;
          try { j = JSON.parse(raw); } catch {}
          if (res.statusCode !== 200 || !j?.success) reject(new Error(`${method} ${p}: ${res.statusCode} ${raw.slice(0, 120)}`));
          else resolve(j.data);
        });
        res.on('error', reject);
      });
      req.setTimeout(60000, () => req.destroy(new Error('timed out')));
      req.on('error', reject);
      if (text !== undefined) req.write(text);
      req.end();
    });
}
const viaLb = () => client(lbPort, true);
await waitFor('HAProxy answering', async () => { try { await viaLb()('GET', '/health'); return false; } catch (e) { return /200|database/.test(e.message); } });

function codeFor(email) {
  for (const i of [0, 1]) {
    const text = fs.readFileSync(path.join(dir, `instance${i}.log`), 'utf8');
    const m = [...text.matchAll(new RegExp(`verification code for ${email.replace('.', '\\.')}: (\\S+)`, 'g'))].pop();
    if (m) return m[1];
  }
  return null;
}
async function signUp(c, email) {
  await c('POST', '/auth/register', { email, password: 'load balancer words', terms_accepted: true, terms_version: '2026-05-24' });
  const login = await c('POST', '/auth/login', { email, password: 'load balancer words' });
  let code = null;
  await waitFor(`code for ${email}`, () => (code = codeFor(email)) !== null);
  return c('POST', '/auth/verify-email-code', { code }, login.access_token);
}

function sceneChange(id, now) {
  const data = { id, chapter_id: 'ch', story_id: 'st', title: 'Scene', content: `<p>${'w'.repeat(900)}</p>`,
    position: 0, word_count: 1, created_at: now, updated_at: now, deleted_at: null, sync_status: 'pending_push', server_updated_at: null };
  return { table: 'scenes', operation: 'insert', id, data, updated_at: now };
}

// One load run: `devices` loop push-then-pull on their own connection until `stop.now`.
function runDevices(devices, makeClient, stop, tokens) {
  return Promise.all(devices.map(async (d) => {
    const c = makeClient();
    let batch = [];
    while (!stop.now) {
      if (batch.length === 0) {
        const now = new Date().toISOString();
        for (let r = 0; r < 3; ++r) {
          const id = `${d.name}-${d.n++}`;
          batch.push(sceneChange(id, now));
          d.pushed.add(id);
        }
        d.attempt = 0;
      }
      try {
        if (d.attempt++ > 0) d.retried++;
        const t0 = performance.now();
        const reply = await c('POST', '/sync/push', { device_id: d.name, changes: batch }, tokens[d.account]);
        const t1 = performance.now();
        d.ownConflicts += reply.conflicts.length;
        for (const ch of batch) d.acked.add(ch.id);
        batch = [];
        await pull(c, d, tokens[d.account]);
        d.latencies.push(t1 - t0, performance.now() - t1);
      } catch (e) {
        d.errors++;
        if (d.errors <= 2 && !stop.quiet) console.error(`  ${d.name}: ${e.message}`);
        await sleep(200);  // the application's retry waits too
      }
    }
    // What is still unacknowledged goes out until it is.
    while (batch.length) {
      try {
        if (d.attempt++ > 0) d.retried++;
        const reply = await c('POST', '/sync/push', { device_id: d.name, changes: batch }, tokens[d.account]);
        d.ownConflicts += reply.conflicts.length;
        for (const ch of batch) d.acked.add(ch.id);
        batch = [];
      } catch { await sleep(200); }
    }
  }));
}
async function pull(c, d, token) {
  for (;;) {
    const p = await c('GET', `/sync/pull?device_id=${d.name}&since=${encodeURIComponent(d.checkpoint)}`, undefined, token);
    for (const ch of p.changes) d.received.add(ch.id);
    d.checkpoint = p.checkpoint;
    if (!p.more) return;
  }
}
function makeDevices(tag) {
  const out = [];
  for (let i = 0; i < ACCOUNTS * DEVICES_PER; ++i) {
    const account = Math.floor(i / DEVICES_PER);
    out.push({ account, name: `${tag}acct${account}-dev${i % DEVICES_PER}`, n: 0, pushed: new Set(), acked: new Set(),
      received: new Set(), checkpoint: '1970-01-01T00:00:00.000Z', latencies: [], errors: 0, retried: 0, ownConflicts: 0, attempt: 0 });
  }
  return out;
}
const p95 = (devices) => {
  const all = devices.flatMap((d) => d.latencies).sort((a, b) => a - b);
  return { count: all.length, p95: all.length ? all[Math.min(all.length - 1, Math.floor(0.95 * all.length))] : 0 };
};

let failed = false;
const check = (what, ok) => {
  console.log(`  ${what}: ${ok ? 'yes' : 'NO'}`);
  if (!ok) failed = true;
};

try {
  const setup = viaLb();
  const tokens = [], refreshTokens = [];
  for (let a = 0; a < ACCOUNTS; ++a) {
    const s = await signUp(setup, `lb${a}@example.org`);
    tokens.push(s.access_token);
    refreshTokens.push(s.refresh_token);
  }

  // A push whose answer was lost goes out again: each row stored once, no conflict on its own rows.
  const lostAnswer = [sceneChange('lost-answer-1', new Date().toISOString()), sceneChange('lost-answer-2', new Date().toISOString())];
  await setup('POST', '/sync/push', { device_id: 'lost-answer-device', changes: lostAnswer }, tokens[0]);
  const again = await setup('POST', '/sync/push', { device_id: 'lost-answer-device', changes: lostAnswer }, tokens[0]);

  console.log(`sync service behind HAProxy (TLS, 2 instances, 1 PostgreSQL, ${os.cpus().length} cores): ` +
    `${ACCOUNTS * DEVICES_PER} devices in ${ACCOUNTS} accounts for ${seconds} s`);
  const devices = makeDevices('');
  const stop = { now: false };
  const load = runDevices(devices, viaLb, stop, tokens);
  const events = (async () => {
    await sleep(seconds * 300);
    console.log('  SIGKILL to instance a');
    instances[0].kill('SIGKILL');
    await new Promise((r) => instances[0].once('exit', r));
    // A refresh retried within the grace period (its first answer taken as lost) gets the same pair.
    const first = await setup('POST', '/auth/refresh', { refresh_token: refreshTokens[1] });
    const second = await setup('POST', '/auth/refresh', { refresh_token: refreshTokens[1] });
    tokens[1] = first.access_token;
    await sleep(1000);
    startInstance(0);
    await waitFor('instance a back', () => healthy(instancePorts[0]));
    console.log('  instance a started again');
    await sleep(seconds * 300);
    console.log('  PostgreSQL restarting');
    pg('pg_ctl', ['-D', `${pgDir}/data`, '-m', 'fast', '-w', 'restart', '-o', pgOptions, '-l', `${pgDir}/server.log`]);
    console.log('  PostgreSQL started again');
    return { first, second };
  })();
  const refresh = await events;
  await sleep(Math.max(0, seconds * 400 - 2000));
  stop.now = true;
  await load;
  // Every device pulls once more after the last push.
  for (const d of devices) {
    const c = viaLb();
    for (;;) { try { await pull(c, d, tokens[d.account]); break; } catch { await sleep(200); } }
  }

  const pushed = devices.reduce((n, d) => n + d.pushed.size, 0);
  const acked = devices.reduce((n, d) => n + d.acked.size, 0);
  const [stored, distinct] = psql(`SELECT COUNT(*), COUNT(DISTINCT row_id) FROM sync_rows WHERE row_id LIKE 'acct%'`).split('|').map(Number);
  let converged = 0;
  for (const d of devices) {
    const others = devices.filter((o) => o !== d && o.account === d.account);
    for (const id of d.pushed) if (others.every((o) => o.received.has(id))) converged++;
  }
  const foreign = devices.some((d) =>
    [...d.received].some((id) => (!id.startsWith(`acct${d.account}-`) && !(d.account === 0 && id.startsWith('lost-answer-'))) || d.pushed.has(id)));
  const retried = devices.reduce((n, d) => n + d.retried, 0);
  const ownConflicts = devices.reduce((n, d) => n + d.ownConflicts, 0);
  const errors = devices.reduce((n, d) => n + d.errors, 0);
  const lost = psql(`SELECT COUNT(*) FROM sync_rows WHERE row_id LIKE 'lost-answer-%'`);
  const { count, p95: ms } = p95(devices);
  console.log(`  pushed ${pushed}, acknowledged ${acked}, stored ${stored} (${distinct} distinct), converged ${converged}`);
  console.log(`  requests ${count} served, ${errors} failed and retried by their devices (${retried} pushes sent again); p95 ${ms.toFixed(1)} ms`);
  check('pushed, acknowledged, stored and converged all equal', pushed === acked && acked === stored && stored === distinct && distinct === converged);
  check('retried pushes reported no conflict on the device\'s own rows', ownConflicts === 0);
  check('a push sent again after a lost answer: no conflict, each row stored once', again.conflicts.length === 0 && lost === '2');
  check('no row of another account, nor a device\'s own, pulled', !foreign);
  check('a refresh retried within the grace period returned the same pair',
    refresh.first.access_token === refresh.second.access_token && refresh.first.refresh_token === refresh.second.refresh_token);

  // --- Figures: the same load straight to one instance (plain HTTP) and through HAProxy ---
  const figure = async (tag, makeClient) => {
    const ds = makeDevices(tag);
    // From where the account is now, so no first pull of every row is timed.
    for (const d of ds) await pull(makeClient(), d, tokens[d.account]);
    const s = { now: false, quiet: true };
    const t0 = performance.now();
    const l = runDevices(ds, makeClient, s, tokens);
    await sleep(figureSeconds * 1000);
    s.now = true;
    await l;
    const { count: n, p95: p } = p95(ds);
    return { rps: n / ((performance.now() - t0) / 1000), p95: p };
  };
  const direct = await figure('one', () => client(instancePorts[1], false));
  const balanced = await figure('two', viaLb);
  console.log(`  figures (${figureSeconds} s each): straight to one instance ${direct.rps.toFixed(0)} requests/s, p95 ${direct.p95.toFixed(1)} ms; ` +
    `two behind HAProxy with TLS ${balanced.rps.toFixed(0)} requests/s, p95 ${balanced.p95.toFixed(1)} ms`);
  console.log(`  p95 through HAProxy / straight: ${(balanced.p95 / direct.p95).toFixed(2)} (target 1.3 at most); ` +
    `requests/s two behind HAProxy / one: ${(balanced.rps / direct.rps).toFixed(2)} (target 1.6 at 4 cores or more)`);
} catch (e) {
  console.error(`sync_lb: ${e.stack ?? e}`);
  failed = true;
} finally {
  for (const c of children) c.kill('SIGTERM');
  await Promise.all([...children].map((c) => new Promise((r) => c.once('exit', r))));
  try { pg('pg_ctl', ['-D', `${pgDir}/data`, '-m', 'fast', '-w', 'stop']); } catch {}
  if (failed) console.error(`  logs kept in ${dir}`);
  else fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
