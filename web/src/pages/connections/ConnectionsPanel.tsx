import { useEffect, useState } from 'react';
import { AppButton } from '../../ui/AppButton';
import {
  assistantAddress,
  connectionsFailedText,
  failureText,
  listConnections,
  revokeConnection,
  scopeText,
  type AssistantConnection,
  type ConnectorAccess,
} from './connectionService';
import { liveConnector } from './liveConnector';

export const copyFailedText = 'Select and copy the address above.';

function ConnectionRow({
  connection,
  disabled,
  onRevoke,
}: {
  connection: AssistantConnection;
  disabled: boolean;
  onRevoke: () => void;
}) {
  const scopes = connection.scopes.map(scopeText).join('; ');
  const expires = new Date(connection.expiresAt * 1000).toLocaleDateString();
  return (
    <div className="connection-row">
      <div>
        <strong>{connection.clientName}</strong>
        <p className="small">{`${scopes}. Expires ${expires}.`}</p>
      </div>
      <div>
        <AppButton disabled={disabled} onClick={onRevoke} aria-label={`Revoke ${connection.clientName}`}>
          Revoke
        </AppButton>
      </div>
    </div>
  );
}

export interface ConnectionsPanelProps {
  connector?: ConnectorAccess;
  /** What the page's error line says now: the panel does not say it a second time. */
  pageErrorText?: string;
}

/** The assistant's address to copy, and the account's active assistant connections. */
export function ConnectionsPanel({ connector = liveConnector, pageErrorText = '' }: ConnectionsPanelProps) {
  // None until the service has answered, so a failed load does not claim an empty list.
  const [connections, setConnections] = useState<AssistantConnection[] | null>(null);
  const [errorText, setErrorText] = useState('');
  const [revoking, setRevoking] = useState(false);
  const [copied, setCopied] = useState(false);
  const address = assistantAddress(connector);

  useEffect(() => {
    let shown = true;
    listConnections(connector).then(
      (list) => shown && setConnections(list),
      (failure: unknown) => shown && setErrorText(failureText(failure, connectionsFailedText)),
    );
    return () => {
      shown = false;
    };
  }, [connector]);

  async function copyAddress(): Promise<void> {
    try {
      await navigator.clipboard.writeText(address);
      setCopied(true);
    } catch {
      setErrorText(copyFailedText);
    }
  }

  async function revoke(id: string): Promise<void> {
    setRevoking(true);
    setErrorText('');
    try {
      await revokeConnection(connector, id);
      setConnections((list) => list && list.filter((connection) => connection.id !== id));
    } catch (failure) {
      setErrorText(failureText(failure, connectionsFailedText));
    } finally {
      setRevoking(false);
    }
  }

  const active = (connections ?? []).filter((connection) => connection.revoked !== true);
  // With the network gone, the page's line and this one would both say the account cannot be reached.
  const shownError = errorText === pageErrorText ? '' : errorText;
  return (
    <section className="panel">
      <h2>Connect your AI assistant</h2>
      <p>
        Use Claude or another MCP client to review your movement, log activities and manage your moves. You choose what
        each connection can do.
      </p>
      <label>
        MCP server address
        <input type="text" readOnly value={address} onFocus={(event) => event.currentTarget.select()} />
      </label>
      <div className="connection-actions">
        <AppButton onClick={() => void copyAddress()}>{copied ? 'Copied' : 'Copy address'}</AppButton>
      </div>
      <p className="small">
        In Claude, add this address as a custom connector, then sign in to Kinetta and review the permissions. The same
        connection works in Claude’s web and mobile apps.
      </p>
      {active.map((connection, index) => (
        <ConnectionRow
          key={`${index}:${connection.id}`}
          connection={connection}
          disabled={revoking}
          onRevoke={() => void revoke(connection.id)}
        />
      ))}
      {connections && active.length === 0 ? <p className="small">No active connections.</p> : null}
      {shownError ? (
        <div className="message error" role="alert">
          {shownError}
        </div>
      ) : null}
    </section>
  );
}
