import { afterEach, describe, expect, it } from 'vitest';
import { formatActiveTime, toIsoString, toLocalInputValue } from './formatters';

describe('active time', () => {
  it.each([
    [0, '0h 0m'],
    [3_599_999, '0h 59m'],
    [5_400_000, '1h 30m'],
    [90_000_000, '25h 0m'],
  ])('%d ms reads %s', (ms, text) => expect(formatActiveTime(ms)).toBe(text));
});

describe('date-time field values', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it('writes local time to the minute in a zone 13 hours ahead', () => {
    process.env.TZ = 'Pacific/Auckland';
    expect(toLocalInputValue(new Date('2024-01-01T00:30:00Z'))).toBe('2024-01-01T13:30');
    expect(toIsoString('2024-01-01T13:30')).toBe('2024-01-01T00:30:00.000Z');
  });

  it('refuses a value that is no time with the engine’s error', () => {
    expect(() => toIsoString('not a time')).toThrow(RangeError);
  });
});
