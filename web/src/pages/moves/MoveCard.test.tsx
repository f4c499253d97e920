// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Exercise } from '../../domain/records';
import { MoveCard } from './MoveCard';

afterEach(cleanup);

const pushUps: Exercise = { id: 'starter-3', name: 'Push-ups', amount: 10, unit: 'reps', enabled: true, tip: '', category: 'Push' };

describe('a move card’s switch', () => {
  it.each([
    ['passes a click and Space on while no action runs', false, [[pushUps, false]]],
    ['does nothing on a click or Space while an action runs', true, []],
  ])('%s', async (_, busy, toggles) => {
    const onToggle = vi.fn();
    render(<MoveCard move={pushUps} busy={busy} onToggle={onToggle} onEdit={() => undefined} />);
    const user = userEvent.setup();
    const toggle = screen.getByRole('checkbox', { name: 'Enable Push-ups' });
    await user.click(toggle);
    expect(onToggle.mock.calls).toEqual(toggles);
    // The card is drawn from the stored move, so the switch shows it unchanged.
    expect(toggle).toHaveProperty('checked', true);
    onToggle.mockClear();
    toggle.focus();
    await user.keyboard(' ');
    expect(onToggle.mock.calls).toEqual(toggles);
  });
});
