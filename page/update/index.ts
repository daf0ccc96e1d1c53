export { UpdateController, useUpdateState, FIRST_CHECK_DELAY_MS, CHECK_INTERVAL_MS } from './update-controller';
export type { UpdateState, UpdateStatus, UpdateDescriptor, DownloadEvent, UpdateHost, Timers } from './update-controller';
export { BANNER_SPACE, UpdateBanner } from './UpdateBanner';
export { bridgeUpdateHost } from './bridge-host';
