import { CloudUnconfirmed, isUnreachable, unconfirmedText, unreachableText } from '../cloud/cloudFailure';
import { ValidationError } from '../domain/validation';

export const validationText =
  'Check the fields, or choose a Slatebook exercise-history export in the expected format.';
export const unknownFailureText = 'That did not save. Please try again.';

const invalidCredentialText = 'That email and password did not match. Try again or reset your password.';

const textsByCode: Readonly<Record<string, string>> = {
  'auth/popup-closed-by-user': 'Google sign-in was cancelled. You can try again.',
  'auth/popup-blocked': 'Allow the Google sign-in window in your browser, then try again.',
  'auth/account-exists-with-different-credential':
    'This email already has another sign-in method. Sign in using that method first.',
  'auth/invalid-credential': invalidCredentialText,
  // Without e-mail enumeration protection (as on the local emulator) the
  // service names the wrong half; the user should read the same sentence.
  'auth/wrong-password': invalidCredentialText,
  'auth/user-not-found': invalidCredentialText,
  'auth/email-already-in-use': 'An account already uses that email. Sign in or reset your password.',
  'auth/network-request-failed': unreachableText,
  'auth/too-many-requests': 'Too many attempts. Please wait a little before trying again.',
};

/**
 * True for a failure read as the connection sentence: the account could not
 * be reached and nothing was sent that may still land, so the next good read
 * of the account answers it.
 */
export function isConnectionFault(failure: unknown): boolean {
  return !(failure instanceof ValidationError) && !(failure instanceof CloudUnconfirmed) && isUnreachable(failure);
}

/**
 * The one sentence the user reads for any failure. `fallback` is the action's
 * own generic sentence, for a failure that carries no text of its own.
 */
export function userMessageFor(failure: unknown, fallback: string = unknownFailureText): string {
  if (failure instanceof ValidationError) return validationText;
  // Given up after it was sent: it may still land, so it is not called failed.
  if (failure instanceof CloudUnconfirmed) return unconfirmedText;
  // The store or the connector could not be reached: the library's own words ("Failed to fetch") mean nothing to the user.
  if (isConnectionFault(failure)) return unreachableText;
  if (typeof failure === 'object' && failure !== null) {
    const code = (failure as { code?: unknown }).code;
    if (typeof code === 'string' && Object.hasOwn(textsByCode, code)) return textsByCode[code];
  }
  if (failure instanceof Error) {
    const message = failure.message.replace(/^Firebase: /, '');
    if (message.trim() !== '') return message;
  }
  return fallback;
}
