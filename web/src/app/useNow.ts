import { useEffect, useState } from 'react';
import { WakeClock } from './wakeClock';

let pageClock: WakeClock | undefined;

function clock(): WakeClock {
  pageClock ??= new WakeClock(document);
  return pageClock;
}

/**
 * The present moment, for a component that shows time. `nextChange` names the
 * moment after `now` at which what the component shows changes next (null: not
 * with time alone); the component renders again then, and whenever the page
 * is shown again, and never in between for the clock's sake.
 */
export function useNow(nextChange: (now: number) => number | null): number {
  const [wakes, setWakes] = useState(0);
  const now = Date.now();
  const next = nextChange(now);
  const at = next !== null && next > now ? next : null;
  useEffect(() => {
    if (at === null) return undefined;
    return clock().wakeAt(at, () => setWakes((count) => count + 1));
    // A wake is answered once: after it, ask again even for the same moment.
  }, [at, wakes]);
  return now;
}
