import { z } from 'zod/mini';
import { userMessageFor } from '../../app/userMessage';
import { withTimeout } from '../../cloud/cloudFailure';

// The page's side of the connector web service: JSON over HTTPS, authorised by
// the signed-in account's ID token.

export const connectionsFailedText = 'Unable to load connections. Try again.';
export const connectionFailedText = 'Connection failed.';

/** Where the service lives and how the page proves who is signed in. */
export interface ConnectorAccess {
  /** The service's origin: scheme and host, no trailing slash. */
  serviceBaseUrl(): string;
  token(): Promise<string>;
}

export type ScopeId = 'read' | 'activities:write' | 'moves:write';

export const scopeTexts: Readonly<Record<ScopeId, string>> = {
  read: 'Read my moves, activity history and day status',
  'activities:write': 'Add, edit and delete activity records',
  'moves:write': 'Manage my moves, random weights and exercise order',
};

/** The text of a scope id; an id the page does not know reads as nothing. */
export function scopeText(scope: string): string {
  return Object.hasOwn(scopeTexts, scope) ? scopeTexts[scope as ScopeId] : '';
}

const connectionShape = z.object({
  id: z.string(),
  clientName: z.string(),
  scopes: z.array(z.string()),
  expiresAt: z.number(),
  revoked: z.optional(z.boolean()),
});
const consentRequestShape = z.object({ clientName: z.string(), scopes: z.array(z.string()), redirectUri: z.string() });
const consentReplyShape = z.object({ redirect: z.string() });

export type AssistantConnection = z.output<typeof connectionShape>;
export type ConsentRequest = z.output<typeof consentRequestShape>;

export function assistantAddress(access: ConnectorAccess): string {
  return `${access.serviceBaseUrl()}/mcp`;
}

function serviceError(body: string): string | null {
  try {
    const error = (JSON.parse(body) as { error?: unknown } | null)?.error;
    return typeof error === 'string' && error !== '' ? error : null;
  } catch {
    return null;
  }
}

/**
 * One request to the service; answers the parsed JSON body. A refusal fails
 * with the service's own `error` text when it sends one; a 204 without a body
 * answers null.
 */
export async function callConnectionService(
  access: ConnectorAccess,
  path: string,
  method: 'GET' | 'POST' | 'DELETE' = 'GET',
  body?: unknown,
): Promise<unknown> {
  // A request with no answer in time ends the action; the connection is dropped with it.
  const abandon = new AbortController();
  try {
    return await withTimeout(requestService(access, path, method, body, abandon.signal));
  } finally {
    abandon.abort();
  }
}

async function requestService(
  access: ConnectorAccess,
  path: string,
  method: 'GET' | 'POST' | 'DELETE',
  body: unknown,
  signal: AbortSignal,
): Promise<unknown> {
  const headers: Record<string, string> = { Authorization: `Bearer ${await access.token()}` };
  const init: RequestInit = { method, headers, signal };
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const response = await fetch(`${access.serviceBaseUrl()}/api/mcp/${path}`, init);
  const text = await response.text();
  if (!response.ok) throw new Error(serviceError(text) ?? connectionsFailedText);
  if (response.status === 204 && text === '') return null;
  return JSON.parse(text);
}

function answerAs<T>(shape: z.ZodMiniType<T>, answer: unknown, failure: string): T {
  const result = shape.safeParse(answer);
  if (!result.success) throw new Error(failure);
  return result.data;
}

export async function listConnections(access: ConnectorAccess): Promise<AssistantConnection[]> {
  return answerAs(z.array(connectionShape), await callConnectionService(access, 'connections'), connectionsFailedText);
}

export async function revokeConnection(access: ConnectorAccess, id: string): Promise<void> {
  await callConnectionService(access, `connections/${encodeURIComponent(id)}`, 'DELETE');
}

const consentPath = (requestId: string) => `consent/${encodeURIComponent(requestId)}`;

export async function readConsentRequest(access: ConnectorAccess, requestId: string): Promise<ConsentRequest> {
  return answerAs(consentRequestShape, await callConnectionService(access, consentPath(requestId)), connectionFailedText);
}

/** The service took the answer, but its reply names no address to go on to. */
export class UnusableConsentReply extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'UnusableConsentReply';
  }
}

/**
 * Sends the user's answer; resolves with the address the service sends the
 * browser to next. A success whose body cannot be read fails with
 * `UnusableConsentReply`: the answer is given all the same.
 */
export async function answerConsentRequest(
  access: ConnectorAccess,
  requestId: string,
  allow: boolean,
  scopes: string[],
): Promise<string> {
  let reply: unknown;
  try {
    reply = await callConnectionService(access, consentPath(requestId), 'POST', { allow, scopes });
  } catch (failure) {
    // Only a success's body is parsed.
    if (failure instanceof SyntaxError) throw new UnusableConsentReply(failure.message);
    throw failure;
  }
  const answer = consentReplyShape.safeParse(reply);
  if (!answer.success) throw new UnusableConsentReply(connectionFailedText);
  return answer.data.redirect;
}

/** The one line a failure shows: its own text when it has one, else the fallback. */
export function failureText(failure: unknown, fallback: string): string {
  return failure instanceof Error ? userMessageFor(failure, fallback) : fallback;
}
