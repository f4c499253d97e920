const dateFormat = new Intl.DateTimeFormat('en-NZ', { weekday: 'long', day: 'numeric', month: 'long' });

export function TopBar({ now, busy }: { now: number; busy: boolean }) {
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
