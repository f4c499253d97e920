// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Activity } from '../../domain/records';
import type { IconProps } from '../../ui/icons';
import { ActivityList } from './ActivityList';
import { activityRows } from './activityRows';

// Counts how often the list sorts and words its rows, and how often a row is drawn (each draws one check mark).
vi.mock('./activityRows', async (original) => {
  const actual = await original<typeof import('./activityRows')>();
  return { ...actual, activityRows: vi.fn(actual.activityRows) };
});
const drawn = vi.hoisted(() => ({ checkMarks: 0 }));
vi.mock('../../ui/icons', async (original) => {
  const actual = await original<typeof import('../../ui/icons')>();
  const CheckIcon = (props: IconProps) => {
    drawn.checkMarks += 1;
    return createElement(actual.CheckIcon, props);
  };
  return { ...actual, CheckIcon };
});

afterEach(cleanup);

const activities: Activity[] = ['a', 'b', 'c'].map((id, n) => ({
  id,
  exerciseId: null,
  name: `Move ${id}`,
  amount: 5,
  unit: 'reps',
  at: `2026-03-10T0${n}:00:00.000Z`,
  status: 'done',
  note: '',
}));

describe('the activity list, drawn again by its page', () => {
  it('sorts, words and draws its rows again only as much as what it was given changed', () => {
    const onEdit = () => undefined;
    const counts = () => [vi.mocked(activityRows).mock.calls.length, drawn.checkMarks];
    const { rerender } = render(<ActivityList activities={activities} onEdit={onEdit} keyboardReturn="search" />);
    const [prepared, checkMarks] = counts();
    expect(checkMarks).toBe(activities.length);

    // The same rows and handler: nothing is done again.
    rerender(<ActivityList activities={activities} onEdit={onEdit} keyboardReturn="search" />);
    expect(counts()).toEqual([prepared, checkMarks]);
    // Another handler: the rows are drawn again with it, from the texts already made.
    rerender(<ActivityList activities={activities} onEdit={() => undefined} keyboardReturn="search" />);
    expect(counts()).toEqual([prepared, checkMarks + activities.length]);
    // Other rows: made and drawn afresh.
    rerender(<ActivityList activities={activities.slice(1)} onEdit={onEdit} keyboardReturn="search" />);
    expect(counts()).toEqual([prepared + 1, checkMarks + 2 * activities.length - 1]);
  });
});
