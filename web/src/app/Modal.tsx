import { useEffect, useRef, type ReactNode } from 'react';
import { XIcon } from '../ui/icons';

export interface ModalProps {
  title: string;
  children: ReactNode;
  onClose: () => void;
  error?: string;
}

// A native modal dialog, opened once when it first appears; Escape and the
// close button both run the close action so the owner's state stays in charge.
export function Modal({ title, children, onClose, error }: ModalProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const element = dialog.current;
    if (element && !element.open) element.showModal();
  }, []);

  return (
    <dialog
      ref={dialog}
      aria-label={title}
      onCancel={(event) => {
        event.preventDefault();
        close.current();
      }}
    >
      <div className="dialog-heading">
        <h2>{title}</h2>
        <button type="button" className="icon-button" aria-label="Close" onClick={() => close.current()}>
          <XIcon size={22} />
        </button>
      </div>
      {error ? (
        <div className="message error" role="alert">
          {error}
        </div>
      ) : null}
      {children}
    </dialog>
  );
}
