// The sync service's memory for one large push (a figure, not part of pass or fail): starts
// build/bin/velnor-sync-server on SQLite, pushes ROWS small rows in one request (1,000,000 by
// default, about 92 MB), and prints the body's size, the service's peak resident memory
// (VmHWM) and what it still holds once the reply is in (VmRSS).
//
//   node bench/server/push_memory.mjs [ROWS] [SERVER]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { Agent, request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const rows = Number(process.argv[2] ?? 1_000_000);
const binary = process.argv[3] ?? 'build/bin/velnor-sync-server';
const port = 18000 + (process.pid % 1000);
const dir = mkdtempSync(join(tmpdir(), 'velnor-push-memory-'));

const server = spawn(binary, ['--dev', '--listen', `127.0.0.1:${port}`, '--db', `sqlite:${dir}/sync.db`], {
  stdio: ["ignore", "ignore", "pipe"],
});
let log = '';
const logged = (pattern) =>
  new Promise((resolve) => {
    const look = () => {
      const m = log.match(pattern);
      if (m) resolve(m);
      else server.stderr.once('data', look);
    };
    look();
  });
server.stderr.on('data', (d) => { log += d; if (process.env.SHOW_LOG) process.stderr.write(d); });

// One connection for every request, so the figure after the push is taken once the service is
// done with it (it answers the next request on the same connection only then).
const agent = new Agent({ keepAlive: true, maxSockets: 1 });

function call(method, path, body, token) {
  return new Promise((resolve, reject) => {
    const text = body === undefined ? '' : typeof body === 'string' ? body : JSON.stringify(body);
    const headers = { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) };
    if (token) headers.Authorization = `Bearer ${token}`;
    const req = request({ host: '127.0.0.1', port, method, path, headers, agent }, (res) => {
      let data = '';
      res.on('data', (c) => (data += c));
      res.on('end', () => resolve({ status: res.statusCode, body: data ? JSON.parse(data) : null }));
    });
    req.on('error', reject);
    req.end(text);
  });
}

const memory = () => {
  const status = readFileSync(`/proc/${server.pid}/status`, 'utf8');
  const kb = (name) => Number(status.match(new RegExp(`${name}:\\s+(\\d+) kB`))[1]);
  return { peak: kb('VmHWM') / 1024, now: kb('VmRSS') / 1024 };
};

try {
  await logged(/listening on/);
  const email = 'memory@example.org';
  const password = 'correct horse battery';
  await call('POST', '/auth/register', { email, password, terms_accepted: true, terms_version: '1' });
  const code = (await logged(/verification code for \S+: (\d{6})/))[1];
  const login = await call('POST', '/auth/login', { email, password });
  const verified = await call('POST', '/auth/verify-email-code', { code }, login.body.data.access_token);
  const token = verified.body.data.access_token;

  const parts = [];
  for (let i = 0; i < rows; ++i) {
    const id = `r${i}`;
    parts.push(`{"table":"stories","operation":"insert","id":"${id}","data":{"id":"${id}"},"updated_at":"${i}"}`);
  }
  const body = `{"device_id":"bench","changes":[${parts.join(',')}]}`;
  const before = memory();
  const reply = await call('POST', '/sync/push', body, token);
  if (reply.status !== 200) throw new Error(`push answered ${reply.status}`);
  await call('GET', '/auth/me', undefined, token);
  const after = memory();
  const mb = (n) => `${n.toFixed(0)} MB`;
  console.log(`push of ${rows} rows, ${mb(Buffer.byteLength(body) / 1048576)} body`);
  console.log(`service before ${mb(before.now)}, peak ${mb(after.peak)}, after the reply ${mb(after.now)}`);
} finally {
  agent.destroy();
  server.kill('SIGTERM');
  rmSync(dir, { recursive: true, force: true });
}
