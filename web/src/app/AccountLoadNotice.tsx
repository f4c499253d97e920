import type { AccountLoad } from './useAppState';

export const accountLoadingText = 'Loading your account…';
export const accountNotLoadedText =
  'Your account could not be loaded, so nothing can be changed yet. Kinetta tries again when you return to this window, open a page or come back online.';

/**
 * Stands in for the page until the account's records have been read once:
 * the defaults are never shown as if they were the account.
 */
export function AccountLoadNotice({ accountLoad }: { accountLoad: Exclude<AccountLoad, 'loaded'> }) {
  return (
    <section className="panel account-load">
      <p>{accountLoad === 'failed' ? accountNotLoadedText : accountLoadingText}</p>
    </section>
  );
}
