import { XIcon } from '../ui/icons';

export interface MessageLinesProps {
  errorText: string;
  statusText: string;
  onDismissError: () => void;
}

// One error line and one status line, at the top of the content and of the welcome form.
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
      {statusText ? (
        <div className="message" role="status">
          {statusText}
        </div>
      ) : null}
    </>
  );
}
