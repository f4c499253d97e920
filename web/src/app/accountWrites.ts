import type { Repository } from '../cloud/cloudContract';
import type { RunBusy } from './useBusyRunner';

/** Where a component writes the account's records, and the runner that lets one action run at a time. */
export interface AccountWrites {
  repository: Repository;
  runBusy: RunBusy;
}

/** What each dialog the shell draws over a page takes besides its own record. */
export interface ShellDialogProps extends AccountWrites {
  busy: boolean;
  /** Shown inside the dialog, which covers the page's own error line. */
  errorText: string;
  onClose: () => void;
}
