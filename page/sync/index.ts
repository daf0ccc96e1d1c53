// Sync and the account as the page shows them: the control in the library sidebar's footer with
// its sign-in dialog, the conflict dialog, and the editor's unconfirmed-text hook.
export { SyncControl } from './SyncControl';
export { ConflictDialog } from './ConflictDialog';
export { followUnconfirmedText, holdScenes } from './unconfirmed';
