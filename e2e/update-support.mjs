// A release on loopback for the update tests and screenshots: a minisign key pair and a signed
// installer made by the real tool, and a small HTTP server for the manifest and the installer.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

/** A key pair, an installer of `size` bytes and its signature. `remove()` deletes them. */
export function makeRelease({ size = 200_000 } = {}) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'velnor-release-'));
  const keyPair = (name) => {
    const pub = path.join(dir, `${name}.pub`);
    const sec = path.join(dir, `${name}.key`);
    execFileSync('minisign', ['-G', '-f', '-W', '-p', pub, '-s', sec], { stdio: 'ignore' });
    return { pub, sec };
  };
  const key = keyPair('release');
  const stranger = keyPair('stranger');
  const installer = Buffer.alloc(size, 0);
  for (let i = 0; i < size; i++) installer[i] = (i * 131 + 7) % 251;
  const file = path.join(dir, 'velnor_0.3.1_amd64.deb');
  writeFileSync(file, installer);
  const sign = (k) => {
    const sig = `${file}.${path.basename(k.sec)}.minisig`;
    execFileSync('minisign', ['-S', '-s', k.sec, '-m', file, '-x', sig], { stdio: 'ignore' });
    return readFileSync(sig, 'utf8');
  };
  return {
    installer,
    signature: sign(key),
    strangerSignature: sign(stranger),
    /** The public key as the updater settings hold it: the Base64 of the key file. */
    pubkey: readFileSync(key.pub).toString('base64'),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

/**
 * Serves `routes[path]`: `{ status, body, type }` or a function `(req, res)`. Routes can change
 * while it runs. Returns { routes, url(path), close() }.
 */
export async function startReleaseServer(routes = {}) {
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const route = routes[req.url];
    if (typeof route === 'function') return route(req, res);
    if (!route) {
      res.writeHead(404).end('not found');
      return;
    }
    const body = Buffer.isBuffer(route.body) ? route.body : Buffer.from(route.body ?? '');
    res.writeHead(route.status ?? 200, { 'Content-Type': route.type ?? 'application/json', 'Content-Length': body.length });
    res.end(body);
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  return {
    routes,
    url: (p) => `http://127.0.0.1:${port}${p}`,
    close: () =>
      new Promise((r) => {
        for (const s of sockets) s.destroy();
        server.close(r);
      }),
  };
}

export const MANIFEST_PATH = '/updater/latest.json';
export const INSTALLER_PATH = '/files/velnor_0.3.1_amd64.deb';

/** A manifest offering 0.3.1 for this platform. */
export function manifestFor(server, signature, version = '0.3.1') {
  return {
    body: JSON.stringify({
      version,
      notes: 'Smoother autosave',
      pub_date: '2026-12-15T09:30:00Z',
      platforms: { 'linux-x86_64': { url: server.url(INSTALLER_PATH), signature } },
    }),
  };
}

/**
 * Serves the installer's first half, then holds the rest until `release()` is called.
 * Returns { route, release }.
 */
export function heldInstaller(installer) {
  let release;
  const released = new Promise((r) => (release = r));
  const route = (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': installer.length });
    const half = Math.floor(installer.length / 2);
    res.write(installer.subarray(0, half));
    released.then(() => res.end(installer.subarray(half)));
  };
  return { route, release };
}

/** The launch environment that points Velnor at `server` with `release`'s key. */
export function updateEnv(server, release) {
  return { VELNOR_UPDATE_ENDPOINT: server.url(MANIFEST_PATH), VELNOR_UPDATE_PUBKEY: release.pubkey };
}
