export { Dashboard } from './Dashboard';
export { StatCards } from './StatCards';
export { RecentStories } from './RecentStories';
export { RestoreButton } from './RestoreButton';
export { setBackupRestorer } from './restore';
export type { BackupRestorer, RestoreCounts } from './restore';
export { activeStories, recentStories, summaryLine, totalWords, goalPercent, streakText } from './dashboard-figures';
