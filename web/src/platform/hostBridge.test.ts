// The scripts the host injects, run as they are shipped against a fake page
// and a fake host: commands, answers, the queue, the fallback channel, the
// event registry with the page's listen/invoke modules, and the replaced
// Notification object.

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from './hostBridge';

const KEY = 'rC3>nT=Wb8x0@f1}ZqLa';
const IPC = 'ipc://localhost';

function injected(name: string): string {
  const path = fileURLToPath(new URL(`../../../src/main/${name}`, import.meta.url));
  const lines = readFileSync(path, 'utf8').trimEnd().split('\n');
  // The file is a C++ raw string literal: drop its first and last line.
  return lines.slice(1, -1).join('\n');
}

const settings = {
  invokeKey: KEY,
  ipcOrigin: IPC,
  channel: 'kinettaIpc',
  headers: {
    callback: 'Kinetta-Callback',
    error: 'Kinetta-Error',
    invokeKey: 'Kinetta-Invoke-Key',
    answer: 'Kinetta-Answer',
  },
};

type Answer = { ok: boolean; value: unknown; type?: string };
type Sent = { cmd: string; payload: unknown; headers: Record<string, string> };

interface Page {
  window: Record<string, unknown> & { hostBridge: HostBridge; Notification: unknown };
  sent: Sent[];
  channelMessages: Record<string, unknown>[];
  intervals: { run: () => void; ms: number; cleared: boolean }[];
  warnings: unknown[][];
  errors: unknown[][];
  fetchCalls: number;
  run(code: string): unknown;
  emit(event: string, payload: unknown): void;
}

interface PageOptions {
  fetch?: 'works' | 'blocked' | 'absent';
  channel?: boolean;
  answer?: (cmd: string, payload: unknown) => Answer;
}

// A page with the injected scripts and a host that answers like the real one.
function loadPage(options: PageOptions = {}): Page {
  const sent: Sent[] = [];
  const channelMessages: Record<string, unknown>[] = [];
  const intervals: Page['intervals'] = [];
  const warnings: unknown[][] = [];
  const errors: unknown[][] = [];
  const listeners = new Map<string, number[]>();
  let nextListener = 1;
  let page: Page;

  const host = (cmd: string, payload: unknown): Answer => {
    const args = payload as Record<string, unknown>;
    if (cmd === 'plugin:event|listen') {
      const id = nextListener++;
      listeners.set(args.event as string, [...(listeners.get(args.event as string) ?? []), id]);
      page.window.hostBridge.hostEventRegistry.add(args.event as string, id, {
        target: args.target as { kind: string },
        handlerId: args.handler as number,
      });
      return { ok: true, value: id };
    }
    if (cmd === 'plugin:event|unlisten') {
      const ids = listeners.get(args.event as string) ?? [];
      listeners.set(args.event as string, ids.filter((id) => id !== args.eventId));
      return { ok: true, value: null };
    }
    if (cmd === 'plugin:notification|request_permission') return { ok: true, value: 'granted' };
    return options.answer ? options.answer(cmd, payload) : { ok: false, value: `Command ${cmd} not found` };
  };

  const context = vm.createContext({
    console: {
      warn: (...args: unknown[]) => warnings.push(args),
      error: (...args: unknown[]) => errors.push(args),
    },
    crypto: { getRandomValues: (array: Uint32Array) => globalThis.crypto.getRandomValues(array) },
    setInterval: (run: () => void, ms: number) => intervals.push({ run, ms, cleared: false }),
    clearInterval: (handle: number) => {
      if (intervals[handle - 1]) intervals[handle - 1].cleared = true;
    },
  });
  const window = vm.runInContext('globalThis.window = globalThis', context) as Page['window'];

  const fetchMode = options.fetch ?? 'works';
  if (fetchMode !== 'absent') {
    window.fetch = async (url: string, init: { body: unknown; headers: Record<string, string> }) => {
      page.fetchCalls += 1;
      if (fetchMode === 'blocked') throw new TypeError('Load failed');
      expect(url.startsWith(`${IPC}/`)).toBe(true);
      const cmd = decodeURIComponent(url.slice(IPC.length + 1));
      const isJson = init.headers['Content-Type'] === 'application/json';
      const payload = isJson ? JSON.parse(init.body as string) : Array.from(init.body as Uint8Array);
      sent.push({ cmd, payload, headers: init.headers });
      const answer = init.headers['Kinetta-Invoke-Key'] === KEY
        ? host(cmd, isJson ? payload : new Uint8Array(payload as number[]))
        : { ok: false, value: 'Invalid invoke key' };
      const type = answer.type ?? 'application/json';
      const body = type === 'application/json' ? JSON.stringify(answer.value) : (answer.value as string);
      return new Response(body, {
        headers: { 'Content-Type': type, 'Kinetta-Answer': answer.ok ? 'ok' : 'error' },
      });
    };
  }
  if (options.channel) {
    window.webkit = {
      messageHandlers: {
        kinettaIpc: {
          postMessage: async (text: string) => {
            const message = JSON.parse(text) as Record<string, unknown>;
            channelMessages.push(message);
            const answer = message.invokeKey === KEY
              ? host(message.cmd as string, message.payload)
              : { ok: false, value: 'Invalid invoke key' };
            return JSON.stringify({ ok: answer.ok, value: answer.value });
          },
        },
      },
    };
  }

  vm.runInContext(`${injected('page_scripts_bridge.js.inc')}(${JSON.stringify(settings)});`, context);
  vm.runInContext(`${injected('page_scripts_notification.js.inc')}({});`, context);

  page = {
    window,
    sent,
    channelMessages,
    intervals,
    warnings,
    errors,
    fetchCalls: 0,
    run: (code) => vm.runInContext(code, context),
    emit(event, payload) {
      window.hostBridge.hostEventRegistry.dispatch({ event, payload }, listeners.get(event) ?? []);
    },
  };
  return page;
}

async function rejection(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (failure) {
    return (failure as Error).message;
  }
  throw new Error('the call resolved');
}

describe('commands through the POST transport', () => {
  it('sends the command name, ids and key, and resolves with the JSON answer', async () => {
    const page = loadPage({ answer: () => ({ ok: true, value: { done: true } }) });
    const bridge = page.window.hostBridge;

    await expect(bridge.invoke('plugin:event|emit', { title: 'Up' })).resolves.toEqual({ done: true });

    expect(page.sent).toHaveLength(1);
    const [request] = page.sent;
    expect(request.cmd).toBe('plugin:event|emit');
    expect(request.payload).toEqual({ title: 'Up' });
    expect(request.headers['Content-Type']).toBe('application/json');
    expect(request.headers['Kinetta-Invoke-Key']).toBe(KEY);
    const callback = Number(request.headers['Kinetta-Callback']);
    const error = Number(request.headers['Kinetta-Error']);
    expect(Number.isInteger(callback) && callback >= 0 && callback < 2 ** 32).toBe(true);
    expect(error).not.toBe(callback);
  });

  it('rejects with an Error whose message is the host text', async () => {
    const page = loadPage({ answer: () => ({ ok: false, value: 'Reminder is too long' }) });
    expect(await rejection(page.window.hostBridge.invoke('schedule_reminder', {}))).toBe(
      'Reminder is too long',
    );
  });

  it('sends arrays and byte buffers as raw bytes and reads text and raw answers', async () => {
    const page = loadPage({
      answer: (cmd) =>
        cmd === 'text' ? { ok: true, value: 'plain', type: 'text/plain' }
          : { ok: true, value: 'bytes', type: 'application/octet-stream' },
    });
    const bridge = page.window.hostBridge;
    await expect(bridge.invoke('text', [1, 2, 300])).resolves.toBe('plain');
    const raw = await bridge.invoke<ArrayBuffer>('raw', new Uint8Array([7, 8]).subarray(1));
    expect(new TextDecoder().decode(raw)).toBe('bytes');
    expect(page.sent.map((s) => [s.headers['Content-Type'], s.payload])).toEqual([
      ['application/octet-stream', [1, 2, 44]],
      ['application/octet-stream', [8]],
    ]);
  });

  it('drops an answer whose callback is gone, with a warning', async () => {
    const page = loadPage({ answer: () => ({ ok: true, value: 1 }) });
    const bridge = page.window.hostBridge;
    const hold = bridge.invoke('slow', {});
    const callback = Number(page.sent.length ? page.sent[0].headers['Kinetta-Callback'] : NaN);
    await hold;
    // Both once-callbacks are gone after the answer.
    bridge.hostEventRegistry.add('e', 99, { target: { kind: 'Any' }, handlerId: callback });
    bridge.hostEventRegistry.dispatch({ event: 'e', payload: null }, [99]);
    expect(page.warnings).toHaveLength(1);
  });

  it('gives every callback its own random id', () => {
    const page = loadPage();
    const ids = new Set(Array.from({ length: 200 }, () => page.window.hostBridge.transformCallback(() => {})));
    expect(ids.size).toBe(200);
  });
});

describe('before the transport is ready', () => {
  it('queues requests and looks at the queue every 50 ms', async () => {
    const page = loadPage({ fetch: 'absent', answer: () => ({ ok: true, value: 'late' }) });
    const answer = page.window.hostBridge.invoke('first', {});
    const second = page.window.hostBridge.invoke('second', {});
    expect(page.intervals).toHaveLength(1);
    expect(page.intervals[0].ms).toBe(50);

    page.intervals[0].run();
    expect(page.sent).toHaveLength(0);
    expect(page.intervals[0].cleared).toBe(false);

    const ready = loadPage({ answer: () => ({ ok: true, value: 'late' }) });
    page.window.fetch = ready.window.fetch;
    page.intervals[0].run();
    expect(page.intervals[0].cleared).toBe(true);
    await expect(answer).resolves.toBe('late');
    await expect(second).resolves.toBe('late');
    expect(ready.sent.map((s) => s.cmd)).toEqual(['first', 'second']);
  });
});

describe('the message-channel fallback', () => {
  it('takes over for the rest of the page once a POST is blocked', async () => {
    const page = loadPage({ fetch: 'blocked', channel: true, answer: (cmd) => ({ ok: true, value: cmd }) });
    const bridge = page.window.hostBridge;

    await expect(bridge.invoke('first', { title: 'Up' })).resolves.toBe('first');
    await expect(bridge.invoke('second', new Uint8Array([1, 255]))).resolves.toBe('second');
    await expect(bridge.invoke('plugin:x|y', {})).resolves.toBe('plugin:x|y');
    expect(page.fetchCalls).toBe(1);

    expect(page.channelMessages.map((m) => [m.cmd, m.payload, m.raw, m.invokeKey])).toEqual([
      ['first', { title: 'Up' }, false, KEY],
      ['second', [1, 255], true, KEY],
      ['plugin:x|y', {}, false, KEY],
    ]);
    expect(typeof page.channelMessages[0].callback).toBe('number');
    expect(typeof page.channelMessages[0].error).toBe('number');
  });

  it('reports errors from the channel as rejections', async () => {
    const page = loadPage({ fetch: 'absent', channel: true, answer: () => ({ ok: false, value: 'No' }) });
    expect(await rejection(page.window.hostBridge.invoke('cmd', {}))).toBe('No');
  });
});

describe('the page listen and invoke modules', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('delivers each emission to every listener with its own id until it unlistens', async () => {
    const page = loadPage();
    vi.stubGlobal('window', page.window);
    const { listen } = await import('./event');

    const first: unknown[] = [];
    const second: unknown[] = [];
    const stopFirst = await listen<string>('knt-reminder-due', (e) => first.push({ ...e }));
    await listen<string>('knt-reminder-due', (e) => second.push({ ...e }));

    page.emit('knt-reminder-due', 'token-1');
    expect(first).toEqual([{ event: 'knt-reminder-due', id: 1, payload: 'token-1' }]);
    expect(second).toEqual([{ event: 'knt-reminder-due', id: 2, payload: 'token-1' }]);
    expect(page.sent[0].payload).toEqual({
      event: 'knt-reminder-due',
      target: { kind: 'Any' },
      handler: expect.any(Number),
    });

    stopFirst();
    await vi.waitFor(() => expect(page.sent.at(-1)?.cmd).toBe('plugin:event|unlisten'));
    expect(page.sent.at(-1)?.payload).toEqual({ event: 'knt-reminder-due', eventId: 1 });
    page.emit('knt-reminder-due', 'token-2');
    expect(first).toHaveLength(1);
    expect(second.map((e) => (e as { payload: string }).payload)).toEqual(['token-1', 'token-2']);
  });

  it('keeps delivering to the others when one handler throws, and skips unknown ids', async () => {
    const page = loadPage();
    vi.stubGlobal('window', page.window);
    const { listen } = await import('./event');
    const received: number[] = [];
    await listen('e', () => {
      throw new Error('handler failed');
    });
    await listen('e', (e) => received.push(e.id));
    page.window.hostBridge.hostEventRegistry.dispatch({ event: 'e', payload: 1 }, [7, 1, 2]);
    expect(received).toEqual([2]);
    expect(page.errors.map(([failure]) => (failure as Error).message)).toEqual(['handler failed']);
  });

  it('invoke passes arguments through and rejects without the host', async () => {
    const page = loadPage({ answer: (_cmd, payload) => ({ ok: true, value: payload }) });
    const { invoke } = await import('./invoke');
    await expect(invoke('anything')).rejects.toThrow('The desktop host is not available.');
    vi.stubGlobal('window', page.window);
    await expect(invoke('stop_reminder_voice')).resolves.toEqual({});
    await expect(invoke('schedule_reminder', { dueMs: null })).resolves.toEqual({ dueMs: null });
  });
});

describe('the replaced Notification object', () => {
  it('is granted right after start, read-only, and asks the host on request', async () => {
    const page = loadPage();
    const notification = page.window.Notification as {
      permission: string;
      requestPermission(): Promise<string>;
    };
    expect(notification.permission).toBe('default');
    await Promise.resolve();
    expect(notification.permission).toBe('granted');
    expect(() => {
      notification.permission = 'denied';
    }).toThrow('Readonly property');
    expect(notification.permission).toBe('granted');

    await expect(notification.requestPermission()).resolves.toBe('granted');
    expect(page.sent.at(-1)?.cmd).toBe('plugin:notification|request_permission');
  });

  it('turns prompt answers into default', async () => {
    const page = loadPage({ fetch: 'absent', channel: true });
    const original = page.window.webkit as { messageHandlers: { kinettaIpc: { postMessage: unknown } } };
    original.messageHandlers.kinettaIpc.postMessage = async () => JSON.stringify({ ok: true, value: 'prompt' });
    const notification = page.window.Notification as { requestPermission(): Promise<string> };
    await expect(notification.requestPermission()).resolves.toBe('default');
  });

  it('the bridge itself cannot be replaced by the page', () => {
    const page = loadPage();
    const before = page.window.hostBridge;
    expect(() => page.run('"use strict"; window.hostBridge = {};')).toThrow(/read.only/i);
    expect(page.run('delete window.hostBridge')).toBe(false);
    expect(page.window.hostBridge).toBe(before);
  });
});
