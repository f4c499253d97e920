import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { longestWaitMs, WakeClock } from './wakeClock';

const start = Date.parse('2026-03-10T09:00:00.000Z');
const hour = 3_600_000;

/** A document whose visibility the test turns, as the window manager would. */
class FakePage extends EventTarget {
  hidden = false;
  listening = 0;

  override addEventListener(...args: Parameters<EventTarget['addEventListener']>): void {
    this.listening += 1;
    super.addEventListener(...args);
  }

  override removeEventListener(...args: Parameters<EventTarget['removeEventListener']>): void {
    this.listening -= 1;
    super.removeEventListener(...args);
  }

  turn(hidden: boolean): void {
    this.hidden = hidden;
    this.dispatchEvent(new Event('visibilitychange'));
  }
}

let page: FakePage;
let clock: WakeClock;
let woken: string[];

function wakeAt(name: string, at: number): () => void {
  return clock.wakeAt(at, () => woken.push(`${name}@${Date.now() - start}`));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'], now: start });
  page = new FakePage();
  clock = new WakeClock(page);
  woken = [];
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the page clock while the page is shown', () => {
  it('wakes each part at its own moment, on one timer, and not before', () => {
    wakeAt('countdown', start + 2_000);
    wakeAt('active time', start + 1_000);
    wakeAt('date', start + 3_000);
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(999);
    expect(woken).toEqual([]);
    vi.advanceTimersByTime(2_001);
    expect(woken).toEqual(['active time@1000', 'countdown@2000', 'date@3000']);
    expect(vi.getTimerCount()).toBe(0);
    expect(page.listening).toBe(0);
  });

  it('wakes a part once, and not at all once it has gone', () => {
    const gone = wakeAt('dialog', start + 1_000);
    wakeAt('countdown', start + 2_000);
    gone();
    vi.advanceTimersByTime(10 * longestWaitMs);
    expect(woken).toEqual(['countdown@2000']);
  });

  it('looks at the wall clock once a minute, so a sleep through midnight shows at once after it', () => {
    wakeAt('date', start + 15 * hour);
    vi.advanceTimersByTime(longestWaitMs);
    expect(woken).toEqual([]);
    expect(vi.getTimerCount()).toBe(1);
    // The machine sleeps: the wall clock moves on, the timers do not.
    vi.setSystemTime(start + 16 * hour);
    vi.advanceTimersByTime(longestWaitMs);
    expect(woken).toEqual([`date@${16 * hour + longestWaitMs}`]);
  });

  it('times a part that asks after the wall clock moved from the wall clock as it is now', () => {
    wakeAt('date', start + 15 * hour);
    vi.setSystemTime(start + 45_000);
    wakeAt('dialog', start + 60_000);
    vi.advanceTimersByTime(15_000);
    expect(woken).toEqual(['dialog@60000']);
  });
});

describe('the page clock when the wall clock is set back', () => {
  it('wakes every part within a minute so each asks again, and then times them from the clock as it is now', () => {
    wakeAt('countdown', start + 30_000);
    wakeAt('date', start + 15 * hour);
    vi.setSystemTime(start - 3 * hour);
    vi.advanceTimersByTime(30_000);
    expect(woken).toEqual([`countdown@${-3 * hour + 30_000}`, `date@${-3 * hour + 30_000}`]);

    woken = [];
    wakeAt('countdown', Date.now() + 30_000);
    vi.advanceTimersByTime(29_999);
    expect(woken).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(woken).toEqual([`countdown@${-3 * hour + 60_000}`]);
  });

  it('notices a clock set back even when a part asked in between', () => {
    wakeAt('countdown', start + 50_000);
    vi.setSystemTime(start - 2 * hour);
    wakeAt('dialog', start - 2 * hour + 10 * hour);
    vi.advanceTimersByTime(longestWaitMs);
    expect(woken).toEqual([`countdown@${-2 * hour + longestWaitMs}`, `dialog@${-2 * hour + longestWaitMs}`]);
  });
});

describe('the page clock while the page is hidden', () => {
  it('keeps no timer, wakes nobody however long it stays hidden, and wakes everyone the moment it shows', () => {
    wakeAt('countdown', start + 30_000);
    wakeAt('date', start + 15 * hour);
    page.turn(true);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(24 * hour);
    expect(woken).toEqual([]);

    page.turn(false);
    expect(woken).toEqual([`countdown@${24 * hour}`, `date@${24 * hour}`]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('keeps a part that asks while hidden waiting until the page shows', () => {
    page.turn(true);
    wakeAt('countdown', start + 1_000);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(hour);
    page.turn(false);
    expect(woken).toEqual([`countdown@${hour}`]);
  });
});
