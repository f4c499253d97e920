import { useEffect, useRef, useState, type FormEvent } from 'react';
import { AppButton } from '../ui/AppButton';
import {
  answerConsentRequest,
  connectionFailedText,
  failureText,
  readConsentRequest,
  scopeText,
  UnusableConsentReply,
  type ConnectorAccess,
  type ConsentRequest,
} from './connections/connectionService';
import { liveConnector } from './connections/liveConnector';
import { followableRedirect, returnAddressOf } from './connections/returnAddress';

export interface ConsentPageProps {
  email: string | null;
  requestId: string;
  connector?: ConnectorAccess;
  /** Leaves the page for the connecting app. */
  navigate?: (address: string) => void;
}

const lockedScope = 'read';

function goTo(address: string): void {
  window.location.assign(address);
}

// Shown in place of the whole application while an assistant asks to connect.
export function ConsentPage({ email, requestId, connector = liveConnector, navigate = goTo }: ConsentPageProps) {
  const [request, setRequest] = useState<ConsentRequest | null>(null);
  const [errorText, setErrorText] = useState('');
  const [busy, setBusy] = useState(false);
  const [chosen, setChosen] = useState<string[]>([lockedScope]);
  const requested = useRef(false);

  useEffect(() => {
    // The request is read once for the life of the page.
    if (requested.current) return;
    requested.current = true;
    readConsentRequest(connector, requestId).then(setRequest, (failure: unknown) =>
      setErrorText(failureText(failure, connectionFailedText)),
    );
  }, [connector, requestId]);

  const returnAddress = request ? returnAddressOf(request.redirectUri) : null;

  function toggle(scope: string, ticked: boolean): void {
    if (scope === lockedScope) return;
    setChosen((list) => (ticked ? (list.includes(scope) ? list : [...list, scope]) : list.filter((s) => s !== scope)));
  }

  // Answered only when the browser can be sent back to the app the user was
  // shown; once the service has taken the answer it is never sent again.
  async function answer(allow: boolean): Promise<void> {
    if (busy || !returnAddress) return;
    setBusy(true);
    setErrorText('');
    try {
      const next = followableRedirect(await answerConsentRequest(connector, requestId, allow, chosen), returnAddress);
      if (!next) throw new UnusableConsentReply(connectionFailedText);
      // Stays busy: the page is being left.
      navigate(next);
    } catch (failure) {
      setErrorText(failureText(failure, connectionFailedText));
      if (!(failure instanceof UnusableConsentReply)) setBusy(false);
    }
  }

  function allowSelected(event: FormEvent<HTMLFormElement>): void {
    event.preventDefault();
    void answer(true);
  }

  return (
    <main className="consent-page">
      <section className="panel">
        <span className="eyebrow">KINETTA CONNECTION</span>
        <h1>Choose what to share.</h1>
        <p>
          Signed in as <strong>{email}</strong>.
        </p>
        {errorText ? (
          <div className="message error" role="alert">
            {errorText}
          </div>
        ) : null}
        {request ? (
          <>
            <h2>{`${request.clientName} wants to connect.`}</h2>
            <p>
              Only approve a connection you started in your AI assistant. It will be able to use the permissions below for
              30 days. Revoke access at any time in Settings.
            </p>
            <form onSubmit={allowSelected}>
              {request.scopes.map((scope, index) => (
                <label className="checkbox" key={`${index}:${scope}`}>
                  <input
                    type="checkbox"
                    checked={chosen.includes(scope)}
                    disabled={busy || scope === lockedScope}
                    onChange={(event) => toggle(scope, event.currentTarget.checked)}
                  />
                  {scopeText(scope)}
                </label>
              ))}
              {returnAddress ? (
                <p className="small">
                  {`Return address: ${returnAddress}. This name and address are supplied by the connecting app.`}
                </p>
              ) : (
                <p className="small">This app gave no valid return address, so it cannot be allowed.</p>
              )}
              <div className="actions">
                <AppButton appearance="primary" type="submit" disabled={busy || !returnAddress}>
                  Allow selected access
                </AppButton>
                <AppButton disabled={busy || !returnAddress} onClick={() => void answer(false)}>
                  Deny
                </AppButton>
              </div>
            </form>
          </>
        ) : null}
        <p className="small">Your Google password and sign-in tokens are never shared with the assistant.</p>
        <a href="/">Back to Kinetta</a>
      </section>
    </main>
  );
}
