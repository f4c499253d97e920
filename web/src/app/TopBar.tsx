import { nextDateChangeAt } from '../domain/day';
import { useNow } from './useNow';

const dateFormat = new Intl.DateTimeFormat('en-NZ', { weekday: 'long', day: 'numeric', month: 'long' });

export function TopBar({ busy }: { busy: boolean }) {
  // The device's own date, so the device's own midnight.
  const now = useNow((at) => nextDateChangeAt(at));
  return (
    <header className="topbar">
      <span>{dateFormat.format(now)}</span>
      <span className="connection">
        <span />
        {busy ? 'Saving…' : 'Your account'}
      </span>
    </header>
  );
}
