// The update flow's host services over the bridge: progress comes as "update" events while the
// download-and-install call runs.
import { call, subscribe } from '@/lib/bridge';
import type { UpdateHost } from './update-controller';

export const bridgeUpdateHost: UpdateHost = {
  check: () => call('update.check'),
  async downloadAndInstall(update, onEvent) {
    const stop = subscribe('update', onEvent);
    try {
      await call('update.downloadAndInstall', { version: update.version });
    } finally {
      stop();
    }
  },
  restart: async () => {
    await call('process.restart');
  },
};
