export { call, callApplying, subscribe, installTransport, resetBridgeForTests } from './client';
export { connectQtTransport } from './transport';
export type { Transport } from './transport';
export type { BridgeMethods, BridgeEvents, SpellingMenuRequest, AppInfo, DailyQuota, ExportChapter, FileFilter, HistoryDay, QuotaState, SceneSearchResult } from './methods';
