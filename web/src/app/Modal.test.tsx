// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { AppButton } from '../ui/AppButton';
import { Modal } from './Modal';
import { allowModalDialogs } from './testing/modalDialogs';

beforeAll(allowModalDialogs);
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

/** A page with one button that opens the dialog; the dialog's content decides where focus starts. */
function Opener({ content }: { content: React.ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open it
      </button>
      {open ? (
        <Modal title="Edit move" onClose={() => setOpen(false)}>
          {content}
          <button type="button" onClick={() => setOpen(false)}>
            Cancel
          </button>
        </Modal>
      ) : null}
    </>
  );
}

describe('dialog frame', () => {
  it('opens modally once, labelled by its title, with the error line above the content', () => {
    const showModal = vi.spyOn(HTMLDialogElement.prototype, 'showModal');
    const { rerender } = render(
      <Modal title="Log activity" onClose={() => undefined} error="Choose a time that has already happened.">
        <p>content</p>
      </Modal>,
    );
    rerender(
      <Modal title="Log activity" onClose={() => undefined} error="Choose a time that has already happened.">
        <p>content</p>
      </Modal>,
    );
    const dialog = screen.getByRole('dialog', { name: 'Log activity' });
    expect(showModal).toHaveBeenCalledTimes(1);
    expect(dialog.querySelector('.dialog-heading h2')?.textContent).toBe('Log activity');
    const alert = screen.getByRole('alert');
    expect(alert.className).toBe('message error');
    expect(alert.compareDocumentPosition(screen.getByText('content')) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it('runs the close action from the close button and from Escape, and stays open itself', async () => {
    const onClose = vi.fn();
    render(
      <Modal title="Edit move" onClose={onClose}>
        <p>content</p>
      </Modal>,
    );
    await userEvent.setup().click(screen.getByRole('button', { name: 'Close' }));
    const dialog = screen.getByRole('dialog') as HTMLDialogElement;
    const cancelled = !fireEvent(dialog, new Event('cancel', { cancelable: true }));
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(cancelled).toBe(true);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    [
      'its first field',
      <form key="form">
        <p>Already started?</p>
        <input type="hidden" name="token" />
        <label>
          Time
          <input name="at" />
        </label>
        <AppButton appearance="primary" type="submit">
          Confirm
        </AppButton>
      </form>,
      'at',
    ],
    [
      'its primary action when it has no field',
      <AppButton key="button" appearance="primary">
        Import my history
      </AppButton>,
      'Import my history',
    ],
  ])('starts the keyboard on %s, not on Close', async (_, content, expected) => {
    const user = userEvent.setup();
    render(<Opener content={content} />);
    await user.click(screen.getByRole('button', { name: 'Open it' }));
    const focused = document.activeElement as HTMLElement;
    expect(focused.getAttribute('name') ?? focused.textContent).toBe(expected);
  });

  it('closes the native dialog and gives the keyboard back to its opener when its owner removes it', async () => {
    const close = vi.spyOn(HTMLDialogElement.prototype, 'close');
    const user = userEvent.setup();
    render(<Opener content={<input name="name" />} />);
    const opener = screen.getByRole('button', { name: 'Open it' });
    await user.click(opener);
    const dialog = screen.getByRole('dialog') as HTMLDialogElement;
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(close).toHaveBeenCalledTimes(1);
    expect(dialog.open).toBe(false);
    expect(document.activeElement).toBe(opener);

    await user.click(opener);
    fireEvent(screen.getByRole('dialog'), new Event('cancel', { cancelable: true }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});
