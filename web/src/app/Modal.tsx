import { useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { XIcon } from '../ui/icons';
import { focusFirstPresent, returnPlaces } from './keyboardReturn';

export interface ModalProps {
  title: string;
  children: ReactNode;
  onClose: () => void;
  error?: string;
}

const fieldSelector = 'input:not([type=hidden]):not([disabled]), select:not([disabled]), textarea:not([disabled])';
const primarySelector = 'button[type=submit], .app-button[data-appearance=primary]';

const dateFieldTypes = new Set(['date', 'time', 'datetime-local', 'month', 'week']);

/**
 * Enter in a date or time field sends its form as Enter in any other field
 * does; not every engine does so by itself. The click goes to the form's
 * submit button, so a disabled one still sends nothing.
 */
function submitFromDateField(event: KeyboardEvent<HTMLDialogElement>): void {
  const field = event.target;
  const modified = event.altKey || event.ctrlKey || event.metaKey || event.shiftKey;
  if (event.key !== 'Enter' || modified || event.nativeEvent.isComposing) return;
  if (!(field instanceof HTMLInputElement) || !dateFieldTypes.has(field.type)) return;
  const submit = field.form?.querySelector<HTMLButtonElement>('button[type=submit]');
  if (!submit) return;
  event.preventDefault();
  submit.click();
}

/** Where the keyboard starts in a dialog: its first field, else its primary action, never the close button. */
function firstControl(dialog: HTMLDialogElement): HTMLElement | null {
  return dialog.querySelector<HTMLElement>(fieldSelector) ?? dialog.querySelector<HTMLElement>(primarySelector);
}

// A native modal dialog, opened once when it first appears; Escape and the
// close button both run the close action so the owner's state stays in charge.
// When the owner removes it, it is closed properly and the keyboard goes back
// to whatever opened it, or to that control's place when it has gone.
export function Modal({ title, children, onClose, error }: ModalProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  // A layout effect: its clean-up runs while the dialog is still in the document.
  useLayoutEffect(() => {
    const element = dialog.current;
    if (!element) return;
    const opener = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
    // Known now: once the opener has gone, its place can no longer be read from it.
    const returns = opener ? [opener, ...returnPlaces(opener)] : [];
    if (!element.open) element.showModal();
    firstControl(element)?.focus();
    return () => {
      if (element.open) element.close();
      focusFirstPresent(returns);
    };
  }, []);

  return (
    <dialog
      ref={dialog}
      aria-label={title}
      onKeyDown={submitFromDateField}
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
