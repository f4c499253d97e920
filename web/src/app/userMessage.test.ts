import { describe, expect, it } from 'vitest';
import { CloudTimeout, CloudUnconfirmed } from '../cloud/cloudFailure';
import { ValidationError } from '../domain/validation';
import { userMessageFor } from './userMessage';

const unreachable = 'Unable to reach your account. Check your connection and try again.';
const coded = (code: string, message = `Firebase: Error (${code}).`) => Object.assign(new Error(message), { code });

describe('the sentence a user reads for a failure', () => {
  const wrongPassword = 'That email and password did not match. Try again or reset your password.';
  it.each([
    ['a validation failure', new ValidationError([]), 'Check the fields, or choose a Slatebook exercise-history export in the expected format.'],
    ['a closed Google popup', coded('auth/popup-closed-by-user'), 'Google sign-in was cancelled. You can try again.'],
    ['a blocked popup', coded('auth/popup-blocked'), 'Allow the Google sign-in window in your browser, then try again.'],
    ['another sign-in method', coded('auth/account-exists-with-different-credential'), 'This email already has another sign-in method. Sign in using that method first.'],
    ['a wrong e-mail or password', coded('auth/invalid-credential'), wrongPassword],
    ['a wrong password without enumeration protection', coded('auth/wrong-password'), wrongPassword],
    ['an unknown user without enumeration protection', coded('auth/user-not-found'), wrongPassword],
    ['an e-mail in use', coded('auth/email-already-in-use'), 'An account already uses that email. Sign in or reset your password.'],
    ['no network', coded('auth/network-request-failed'), 'Unable to reach your account. Check your connection and try again.'],
    ['too many attempts', coded('auth/too-many-requests'), 'Too many attempts. Please wait a little before trying again.'],
    ['a cloud message with an unknown code', coded('permission-denied', 'Firebase: Missing or insufficient permissions.'), 'Missing or insufficient permissions.'],
    ['a plain object carrying a known code', { code: 'auth/too-many-requests' }, 'Too many attempts. Please wait a little before trying again.'],
    ['a host command failure', new Error('Google sign-in timed out. Please try again.'), 'Google sign-in timed out. Please try again.'],
    ['a prefix in the middle stays', new Error('Saved. Firebase: later'), 'Saved. Firebase: later'],
    ['a code that is an inherited property name', coded('toString', 'Firebase: odd'), 'odd'],
    ['a thrown text', 'broken', 'That did not save. Please try again.'],
    ['nothing at all', undefined, 'That did not save. Please try again.'],
    ['an error without a message', new Error(''), 'That did not save. Please try again.'],
    ['an error of blanks', new Error('  '), 'That did not save. Please try again.'],
    ['a cloud message that is only the prefix', coded('permission-denied', 'Firebase: '), 'That did not save. Please try again.'],
    ['the store unreachable from Chromium', coded('unknown', 'Request failed with error: Failed to fetch'), unreachable],
    ['the store unreachable from Node', coded('unknown', 'Request failed with error: fetch failed (SocketError: other side closed)'), unreachable],
    ['the store unreachable from WebKit', coded('unknown', 'Request failed with error: Load failed'), unreachable],
    ['the store unavailable', coded('unavailable', 'Request failed with error: Service Unavailable'), unreachable],
    ['the store out of time', coded('deadline-exceeded', 'Request failed with error: Deadline Exceeded'), unreachable],
    ['the connector unreachable', new TypeError('Failed to fetch'), unreachable],
    ['a request given up after the time-out', new CloudTimeout(), unreachable],
    ['a write given up after it was sent', new CloudUnconfirmed(), 'Your change could not be confirmed. Kinetta shows what your account holds as soon as it answers.'],
    ['a store refusal with a status', coded('unknown', 'Request failed with error: Internal error'), 'Request failed with error: Internal error'],
    ['a page chunk that could not be fetched', new TypeError('Failed to fetch dynamically imported module'), 'Failed to fetch dynamically imported module'],
  ])('%s', (_name, failure, text) => {
    expect(userMessageFor(failure)).toBe(text);
  });

  it.each([
    ['an error without a message', new Error(''), 'Voice preview is unavailable.'],
    ['a failure that is no error', 'broken', 'Voice preview is unavailable.'],
    ['an error with its own text', new Error('No voice.'), 'No voice.'],
  ])('falls back to the action’s own sentence for %s', (_name, failure, text) => {
    expect(userMessageFor(failure, 'Voice preview is unavailable.')).toBe(text);
  });
});
