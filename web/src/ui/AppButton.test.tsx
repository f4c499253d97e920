// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppButton } from './AppButton';

afterEach(cleanup);

function formWith(disabled: boolean) {
  const submitted = vi.fn((event: { preventDefault(): void }) => event.preventDefault());
  const clicked = vi.fn();
  render(
    <form onSubmit={submitted}>
      <input aria-label="Email" name="email" />
      <AppButton appearance="primary" type="submit" disabled={disabled} onClick={clicked}>
        Sign in
      </AppButton>
    </form>,
  );
  return { submitted, clicked, user: userEvent.setup() };
}

describe('a submit button', () => {
  it('sends its form by click and by Enter in a field while enabled', async () => {
    const { submitted, clicked, user } = formWith(false);
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    await user.type(screen.getByLabelText('Email'), 'x{Enter}');
    expect(submitted).toHaveBeenCalledTimes(2);
    expect(clicked).toHaveBeenCalledTimes(2);
  });

  it('sends nothing while disabled, by click or by Enter, and stays reachable by Tab', async () => {
    const { submitted, clicked, user } = formWith(true);
    const button = screen.getByRole('button', { name: 'Sign in' });
    expect(button.getAttribute('aria-disabled')).toBe('true');
    expect((button as HTMLButtonElement).disabled).toBe(false);

    await user.click(button);
    await user.type(screen.getByLabelText('Email'), 'x{Enter}');
    expect(submitted).not.toHaveBeenCalled();
    expect(clicked).not.toHaveBeenCalled();

    await user.tab();
    expect(document.activeElement).toBe(button);
    await user.keyboard('{Enter}');
    await user.keyboard(' ');
    expect(submitted).not.toHaveBeenCalled();
  });

  it.each(['primary', 'secondary', 'destructive'] as const)('carries the %s appearance and defaults to a plain button', (appearance) => {
    render(<AppButton appearance={appearance}>Go</AppButton>);
    const button = screen.getByRole('button', { name: 'Go' });
    expect(button.getAttribute('data-appearance')).toBe(appearance);
    expect(button.getAttribute('type')).toBe('button');
  });
});
