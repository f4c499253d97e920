import { describe, expect, it, vi } from 'vitest';
import { catalogueCopy, exerciseCatalogue, mergeWithCatalogue } from './catalogue';
import { defaultAppState, defaultPreferences } from './defaults';
import { exerciseSchema } from './validation';

describe('the move catalogue', () => {
  it('holds 5 enabled starters and 35 disabled library moves', () => {
    expect(exerciseCatalogue).toHaveLength(40);
    expect(exerciseCatalogue.slice(0, 5).every((m) => m.enabled && m.id.startsWith('starter-'))).toBe(true);
    expect(exerciseCatalogue.slice(5).every((m) => !m.enabled && m.id.startsWith('library-'))).toBe(true);
    expect(new Set(exerciseCatalogue.map((m) => m.id)).size).toBe(40);
  });

  it('has the stated number of moves per category and none under Other', () => {
    const counts: Record<string, number> = {};
    for (const m of exerciseCatalogue) counts[m.category!] = (counts[m.category!] ?? 0) + 1;
    expect(counts).toEqual({
      Push: 5, Pull: 5, Squat: 5, Hinge: 5, 'Lunge / single leg': 4, Core: 5, 'Full body / conditioning': 6, Mobility: 5,
    });
  });

  it.each([
    [2, 'EXO cycle', 5, 'minutes'],
    [29, 'Mountain climbers', 20, 'reps'],
    [34, 'Turkish get-up', 2, 'reps'],
    [35, 'World’s greatest stretch', 10, 'reps'],
    [37, 'Deep squat hold with arm reaches', 10, 'reaches'],
    [39, 'Hip circles or leg swings', 20, 'reps'],
  ])('entry %i is %s, %i %s', (index, name, amount, unit) => {
    expect(exerciseCatalogue[index]).toMatchObject({ name, amount, unit });
  });

  it('passes its own validator, entry by entry', () => {
    for (const m of exerciseCatalogue) expect(() => exerciseSchema.parse(m)).not.toThrow();
  });

  it('cannot be changed, and copies share nothing with it', () => {
    const copy = catalogueCopy();
    copy[0].name = 'changed';
    expect(exerciseCatalogue[0].name).toBe('Kettlebell swings');
    expect(() => {
      (exerciseCatalogue[0] as { name: string }).name = 'x';
    }).toThrow();
  });
});

describe('merging stored moves over the catalogue', () => {
  it('of nothing gives copies of the catalogue', () => {
    const merged = mergeWithCatalogue([]);
    expect(merged).toEqual(exerciseCatalogue);
    expect(merged[0]).toEqual({
      id: 'starter-0',
      name: 'Kettlebell swings',
      amount: 10,
      unit: 'reps',
      enabled: true,
      tip: 'Two-handed, or 5 per arm. Probably your best all-rounder.',
      category: 'Hinge',
    });
    merged[0].name = 'changed';
    expect(exerciseCatalogue[0].name).toBe('Kettlebell swings');
  });

  it('lays a partial stored move over its catalogue entry in place and appends own moves', () => {
    const own = { id: 'mine', name: 'Mine', amount: 1, unit: 'reps', enabled: true, tip: '' };
    const merged = mergeWithCatalogue([own, { id: 'library-burpees', enabled: true } as never, { id: 'mine', weight: 4 } as never]);
    expect(merged).toHaveLength(41);
    expect(merged[31]).toEqual({
      id: 'library-burpees',
      name: 'Burpees',
      amount: 10,
      unit: 'reps',
      enabled: true,
      tip: 'The spicy option, for when you need waking up.',
      category: 'Full body / conditioning',
    });
    expect(merged[40]).toEqual({ id: 'mine', name: 'Mine', amount: 1, unit: 'reps', enabled: true, tip: '', weight: 4 });
    expect(own).not.toHaveProperty('weight');
  });

  it('keeps an own move first seen before a later catalogue override in store order', () => {
    const merged = mergeWithCatalogue([{ id: 'z', name: 'z', amount: 1, unit: 'u', enabled: true, tip: '' }, { ...exerciseCatalogue[0], enabled: false }]);
    expect(merged[0].enabled).toBe(false);
    expect(merged.map((m) => m.id).slice(40)).toEqual(['z']);
  });
});

describe('defaults', () => {
  it('are fresh objects every time', () => {
    const a = defaultAppState();
    const b = defaultAppState();
    a.exercises[0].enabled = false;
    a.selection.order.push('x');
    expect(b.exercises[0].enabled).toBe(true);
    expect(b.selection.order).toEqual([]);
    expect(exerciseCatalogue[0].enabled).toBe(true);
  });

  it('hold the system time zone and no optional preference', () => {
    vi.stubEnv('TZ', 'Pacific/Chatham');
    try {
      expect(defaultPreferences()).toEqual({ intervalMinutes: 60, tone: 'cheeky', sound: true, timezone: 'Pacific/Chatham', onboarding: false });
    } finally {
      vi.unstubAllEnvs();
    }
  });
});
