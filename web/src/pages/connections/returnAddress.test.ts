import { describe, expect, it } from 'vitest';
import { followableRedirect, returnAddressOf } from './returnAddress';

describe('the return address shown for a connecting app', () => {
  it.each([
    ['https://claude.ai/api/mcp/auth_callback', 'https://claude.ai'],
    ['http://127.0.0.1:6274/oauth/callback', 'http://127.0.0.1:6274'],
    ['https://user:secret@app.example:443/cb', 'https://app.example'],
    ['cursor://anysphere.cursor-mcp/oauth/callback', 'cursor://anysphere.cursor-mcp'],
    ['/relative/callback', null],
    ['app.example/callback', null],
    ['', null],
    ['javascript:alert(1)', null],
    ['JavaScript:alert(1)', null],
    ['data:text/html,hi', null],
    ['blob:https://app.example/1234', null],
    ['file:///etc/passwd', null],
    ['vbscript:msgbox(1)', null],
  ])('%s → %s', (redirectUri, shown) => {
    expect(returnAddressOf(redirectUri)).toBe(shown);
  });
});

describe('a redirect answered by the service', () => {
  const shown = 'https://claude.ai';
  it.each([
    ['https://claude.ai/api/mcp/auth_callback?code=1', 'https://claude.ai/api/mcp/auth_callback?code=1'],
    ['https://CLAUDE.ai/cb', 'https://claude.ai/cb'],
    ['https://claude.ai.evil.example/cb', null],
    ['http://claude.ai/cb', null],
    ['https://claude.ai:8443/cb', null],
    ['//claude.ai/cb', null],
    ['javascript:location="https://claude.ai"', null],
    ['data:text/html,https://claude.ai', null],
    ['not an address', null],
  ])('%s is followed as %s', (redirect, followed) => {
    expect(followableRedirect(redirect, shown)).toBe(followed);
  });

  it('is never followed when no return address was shown', () => {
    expect(followableRedirect('https://claude.ai/cb', null)).toBeNull();
  });
});
