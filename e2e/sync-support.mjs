// A small sync service on 127.0.0.1 for the end-to-end tests, speaking the service's wire format
// with scripted accounts: rows are kept by id with their own `updated_at` as version, a pushed
// row whose base version is not the stored one conflicts, and a pull lists every change after
// the checkpoint plus the device's open conflicts.
import http from 'node:http';

const ok = (data) => ({ status: 200, body: { success: true, data } });
const refuse = (status, message) => ({ status, body: { success: false, error: { message } } });

export async function startFakeService() {
  const rows = new Map(); // id -> { table, data, version, seq }
  const conflictsFor = new Map(); // device -> Set(id)
  let sequence = 0;
  const requests = [];
  const service = {
    rows,
    requests,
    /** Answers every request with this (status, raw body) while set. */
    override: null,
    /** Milliseconds a push waits before it is answered. */
    pushDelay: 0,
    store(table, id, data) {
      rows.set(id, { table, data, version: data.updated_at, seq: ++sequence });
    },
    url: '',
    close: () => new Promise((r) => server.close(r)),
  };

  function handle(method, url, body) {
    const path = url.pathname;
    if (path === '/auth/login') {
      if (body.password !== 'right') return refuse(401, 'Invalid email or password');
      const verified = !body.email.startsWith('unverified');
      return ok({
        user: { id: `u-${body.email}`, email: body.email, email_verified: verified },
        access_token: verified ? 'access-1' : 'pending-1',
        refresh_token: 'refresh-1',
      });
    }
    if (path === '/auth/register') return ok(null);
    if (path === '/auth/resend-verification') return ok(null);
    if (path === '/auth/verify-email-code') {
      if (body.code !== '123456') return refuse(400, 'That code is not right');
      return ok({ user: { id: 'u-v', email: 'unverified@example.com', email_verified: true }, access_token: 'access-1', refresh_token: 'refresh-1' });
    }
    if (path === '/auth/refresh') return ok({ access_token: 'access-1', refresh_token: 'refresh-1' });
    if (path === '/sync/push') {
      const conflicts = [];
      const mine = conflictsFor.get(body.device_id) ?? new Set();
      conflictsFor.set(body.device_id, mine);
      for (const change of body.changes) {
        const held = rows.get(change.id);
        if (held && change.data.server_updated_at !== held.version) {
          conflicts.push(change.id);
          mine.add(change.id);
          continue;
        }
        service.store(change.table, change.id, change.data);
      }
      return ok({ conflicts });
    }
    if (path === '/sync/pull') {
      const device = url.searchParams.get('device_id');
      const since = url.searchParams.get('since');
      const from = since.includes('T') ? 0 : Number(since);
      const mine = conflictsFor.get(device) ?? new Set();
      const changes = [...rows.entries()]
        .filter(([id, row]) => row.seq > from || mine.has(id))
        .sort((a, b) => a[1].seq - b[1].seq)
        .map(([id, row]) => ({
          table: row.table,
          operation: row.data.deleted_at ? 'delete' : 'update',
          id,
          data: { ...row.data, sync_status: 'synced', server_updated_at: row.version },
          updated_at: row.version,
        }));
      return ok({ changes, checkpoint: String(sequence) });
    }
    if (path === '/sync/resolve') {
      for (const r of body.resolutions) {
        for (const set of conflictsFor.values()) set.delete(r.id);
        if (r.winner === 'local') service.store(r.table, r.id, r.data);
      }
      return ok(null);
    }
    return refuse(404, 'No such endpoint');
  }

  const server = http.createServer((req, res) => {
    let text = '';
    req.on('data', (d) => (text += d));
    req.on('end', async () => {
      const url = new URL(req.url, 'http://127.0.0.1');
      let body = {};
      try {
        body = text ? JSON.parse(text) : {};
      } catch {
        body = { unreadable: text };
      }
      requests.push({ method: req.method, path: url.pathname, headers: req.headers, body });
      if (url.pathname === '/sync/push' && service.pushDelay) await new Promise((r) => setTimeout(r, service.pushDelay));
      if (service.override) {
        res.writeHead(service.override.status, { 'content-type': 'text/html' });
        res.end(service.override.body);
        return;
      }
      const { status, body: reply } = handle(req.method, url, body);
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(JSON.stringify(reply));
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  service.url = `http://127.0.0.1:${server.address().port}`;
  return service;
}

/** The environment that points a window at `service`, with its key file outside the data folder. */
export function syncEnv(service, keyFile) {
  return { VELNOR_SYNC_URL: service.url, VELNOR_CREDENTIAL_KEY_FILE: keyFile };
}

/** Signs in through the dialog and waits for the signed-in control. */
export async function signIn(app, email = 'ann@example.com', password = 'right') {
  await app.page.click('[data-testid="sync-sign-in"]');
  await app.page.waitForSelector('[data-testid="sign-in-email"]');
  await app.page.type('[data-testid="sign-in-email"]', email);
  await app.page.type('[data-testid="sign-in-password"]', password);
  await app.page.click('[data-testid="sign-in-submit"]');
}

export async function waitForStatus(app, status, timeout = 20_000) {
  await app.page.waitForSelector(`[data-testid="sync-status"][data-status="${status}"]`, { timeout });
}
