export interface ClarityPanelProps {
  email: string | null;
  onSignOut: () => void;
}

export function ClarityPanel({ email, onSignOut }: ClarityPanelProps) {
  return (
    <section className="panel">
      <h2>A little clarity</h2>
      <p>Kinetta handles movement. Slatebook handles your work. Starting a day here doesn’t start a Slatebook timer.</p>
      <p>
        Your moves and history are private to your account. Changes save when you make them; opening a page reads the
        latest records.
      </p>
      {/* Never disabled: signing out works even while another action runs. */}
      <button type="button" className="text-button" onClick={onSignOut}>
        Sign out
      </button>
      <p className="small muted">Signed in as {email ?? ''}</p>
    </section>
  );
}
