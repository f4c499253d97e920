function readConnectRequestId(): string | null {
  if (typeof window === 'undefined') return null;
  const value = new URLSearchParams(window.location.search).get('connect');
  return value ? value : null;
}

/** The assistant connection request named in the page address, read once at start. */
export const connectRequestId: string | null = readConnectRequestId();
