import { describe, expect, it } from 'vitest';
import { catalogueCopy } from './catalogue';
import { defaultAppState } from './defaults';
import { pickNextExercise, roundExercise, roundKey } from './moves';
import type { Day } from './records';
import { workingDay } from './testing/dayFixtures';
import { itPassesVectors } from './vectors/vectorTests';

describe('move order and choice vectors', () => itPassesVectors('moves'));

const day: Day = workingDay('dev-1', { id: 'd1' });

describe('the round', () => {
  it('has an empty key without a day and id:countdown with one', () => {
    expect(roundKey({ day: null })).toBe('');
    expect(roundKey({ day })).toBe('d1:3600000');
  });

  // FNV-1a of "d1:<countdown ms>" over 2^32 picks one of the five starters.
  it.each([
    [60, 'Kettlebell swings'],
    [90, 'Goblet squats'],
    [70, 'EXO cycle'],
    [180, 'Push-ups'],
    [100, 'A little walk'],
  ])('names the same move on every device: a countdown of %i minutes names %s', (minutes, name) => {
    const round = { ...defaultAppState(), day: { ...day, nextDueActiveMs: minutes * 60_000 } };
    expect(roundExercise(round)?.name).toBe(name);
  });

  it('never picks a disabled move', () => {
    const exercises = catalogueCopy().map((m) => ({ ...m, enabled: m.id === 'starter-4' || m.id === 'library-burpees' }));
    for (let minutes = 5; minutes < 500; minutes += 5) {
      const picked = roundExercise({ ...defaultAppState(), exercises, day: { ...day, nextDueActiveMs: minutes * 60_000 } });
      expect(['starter-4', 'library-burpees']).toContain(picked?.id);
    }
  });
});

describe('the weighted draw', () => {
  it('is roughly proportional to the weights with the default random source', () => {
    const moves = catalogueCopy()
      .slice(0, 2)
      .map((m, i) => ({ ...m, weight: i === 0 ? 3 : 1 }));
    let first = 0;
    for (let i = 0; i < 4000; i++) if (pickNextExercise(moves, [])?.id === 'starter-0') first++;
    expect(first / 4000).toBeGreaterThan(0.7);
    expect(first / 4000).toBeLessThan(0.8);
  });

  it('does not reorder or change the moves it is given', () => {
    const moves = catalogueCopy().reverse();
    const before = structuredClone(moves);
    pickNextExercise(moves, [], null, () => 0.3, { mode: 'ordered', order: ['starter-3'] });
    expect(moves).toEqual(before);
  });
});
