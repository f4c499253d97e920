import { XIcon } from '../ui/icons';

export interface MessageLinesProps {
  errorText: string;
  statusText: string;
  onDismissError: () => void;
}

// One error line and one status line, at the top of the content and of the
// welcome form. The status region stays in place, empty and unstyled while
// there is nothing to say: screen readers announce a change of its text, not
// a region that appears together with its text.
export function MessageLines({ errorText, statusText, onDismissError }: MessageLinesProps) {
  return (
    <>
      {errorText ? (
        <div className="message error" role="alert">
          <span>{errorText}</span>
          <button type="button" aria-label="Dismiss error" onClick={onDismissError}>
            <XIcon />
          </button>
        </div>
      ) : null}
      <div className={statusText ? 'message' : undefined} role="status">
        {statusText}
      </div>
    </>
  );
}
