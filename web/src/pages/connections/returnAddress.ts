// Where the consent page may send the browser back to. Only an absolute
// address of a scheme that cannot run code or read local data qualifies.

const refusedSchemes = new Set(['javascript:', 'data:', 'blob:', 'file:', 'vbscript:']);

function parsedAppAddress(text: string): URL | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  return refusedSchemes.has(url.protocol) ? null : url;
}

/** The origin shown as the return address; apps with their own scheme show scheme and host. */
export function returnAddressOf(redirectUri: string): string | null {
  const url = parsedAppAddress(redirectUri);
  if (!url) return null;
  return url.origin !== 'null' ? url.origin : `${url.protocol}//${url.host}`;
}

/** The service's redirect, when it leads back to the return address the user was shown. */
export function followableRedirect(redirect: string, shownReturnAddress: string | null): string | null {
  if (shownReturnAddress === null) return null;
  const url = parsedAppAddress(redirect);
  return url && returnAddressOf(url.href) === shownReturnAddress ? url.href : null;
}
