const hourMs = 3_600_000;
const minuteMs = 60_000;

/** Local date and time as a date-time field value, YYYY-MM-DDTHH:MM. */
export function toLocalInputValue(time: Date | number | string = Date.now()): string {
  const date = new Date(time);
  const shifted = new Date(date.getTime() - date.getTimezoneOffset() * minuteMs);
  return shifted.toISOString().slice(0, 16);
}

/** The next moment at which `toLocalInputValue` of the present time changes: the next whole minute. */
export function nextMinuteAt(now: number): number {
  return (Math.floor(now / minuteMs) + 1) * minuteMs;
}

/** "1h 30m" for 5,400,000 ms. */
export function formatActiveTime(ms: number): string {
  return `${Math.floor(ms / hourMs)}h ${Math.floor(ms / minuteMs) % 60}m`;
}

/** The UTC ISO text of a date-time field value read as local time. */
export function toIsoString(localValue: string): string {
  return new Date(localValue).toISOString();
}
