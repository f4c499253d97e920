export interface ConsentPageProps {
  email: string | null;
  requestId: string;
}

// Shown in place of the whole application while an assistant asks to connect.
export function ConsentPage({ email }: ConsentPageProps) {
  return (
    <main className="consent-page">
      <span className="eyebrow">KINETTA</span>
      <p className="small">{email}</p>
    </main>
  );
}
