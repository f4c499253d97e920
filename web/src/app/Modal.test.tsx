// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { Modal } from './Modal';

beforeAll(() => {
  HTMLDialogElement.prototype.showModal = vi.fn(function showModal(this: HTMLDialogElement) {
    this.open = true;
  });
});
afterEach(cleanup);

describe('dialog frame', () => {
  it('opens modally once, labelled by its title, with the error line above the content', () => {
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
    expect(HTMLDialogElement.prototype.showModal).toHaveBeenCalledTimes(1);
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
});
