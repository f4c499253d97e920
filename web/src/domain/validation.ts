import { z } from 'zod/mini';
import { exerciseCategories } from './catalogue';
import { DomainRefusal } from './failure';
import type { ActivityStatus, ExerciseSelection } from './records';

export interface ValidationProblem {
  path: string;
  kind: string;
  message: string;
}

/** A validator's refusal: every problem found, shown to the user as one fixed sentence elsewhere. */
export class ValidationError extends Error {
  readonly problems: readonly ValidationProblem[];

  constructor(problems: ValidationProblem[]) {
    super(problems.map((p) => `${p.path || '(value)'}: ${p.message}`).join('; '));
    this.name = 'ValidationError';
    this.problems = problems;
  }
}

export interface Validator<T> {
  /** The validated fields, or throws `ValidationError`. */
  parse(value: unknown): T;
}

// The store refuses keys whose value is undefined, and an optional field that
// was not given must stay absent.
function withoutUndefined<T extends object>(value: T): T {
  return Object.fromEntries(Object.entries(value).filter(([, v]) => v !== undefined)) as T;
}

function validator<S extends z.ZodMiniType>(schema: S): Validator<z.output<S>> {
  return {
    parse(value) {
      const result = schema.safeParse(value);
      if (!result.success) {
        throw new ValidationError(
          result.error.issues.map((issue) => ({
            path: issue.path.map(String).join('.'),
            kind: issue.code,
            message: issue.message,
          })),
        );
      }
      const data = result.data;
      return data !== null && typeof data === 'object' && !Array.isArray(data) ? withoutUndefined(data) : data;
    },
  };
}

// Lengths count UTF-16 code units, as the page's fields do; zod's length checks count code points.
function upTo(limit: number) {
  return (text: string) => text.length <= limit;
}
const tooLong = (limit: number) => `Use at most ${limit} characters.`;
const limitedText = (limit: number) => z.string().check(z.refine(upTo(limit), tooLong(limit)));
const limitedTrimmedText = (limit: number) =>
  z.string().check(z.trim(), z.minLength(1), z.refine(upTo(limit), tooLong(limit)));

const name = limitedTrimmedText(160);
const amount = z.number().check(z.gt(0), z.lte(100_000));
const unit = limitedTrimmedText(30);

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

const dateTimeForm = /^(\d{4})-(\d{2})-(\d{2})T([01]\d|2[0-3]):[0-5]\d:[0-5]\d(\.\d+)?(Z|[+-]([01]\d|2[0-3]):[0-5]\d)$/;

/** The whole-text date-time form of an activity's `at`, with a date that exists in the calendar. */
export function isActivityTime(text: string): boolean {
  const match = dateTimeForm.exec(text);
  if (!match) return false;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  if (month < 1 || month > 12 || day < 1) return false;
  const monthLengths = [31, isLeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  return day <= monthLengths[month - 1];
}

export const exerciseSchema = validator(
  z.object({
    name,
    amount,
    unit,
    enabled: z.boolean(),
    tip: limitedText(300),
    weight: z.optional(z.int().check(z.gte(1), z.lte(10))),
    category: z.optional(z.enum(exerciseCategories as [string, ...string[]])),
  }),
);

export const activitySchema = validator(
  z.object({
    exerciseId: z.nullable(limitedText(200)),
    name,
    amount,
    unit,
    at: z.string().check(z.refine(isActivityTime, 'Use a date and time such as 2024-03-01T09:30:00.000Z.')),
    status: z.enum(['done', 'skipped'] satisfies ActivityStatus[]),
    note: limitedText(2000),
  }),
);

export const duplicateOrderMessage = 'Each move can appear only once in the order.';

export const selectionSchema: Validator<ExerciseSelection> = validator(
  z.object({
    mode: z.enum(['random', 'ordered']),
    order: z.array(z.string().check(z.regex(/^[A-Za-z0-9_-]{1,200}$/))).check(
      z.maxLength(1000),
      z.superRefine((ids, ctx) => {
        if (new Set(ids).size !== ids.length) ctx.addIssue({ code: 'custom', message: duplicateOrderMessage });
      }),
    ),
  }),
);

export const selectionChangedSentence =
  'Your exercise selection changed on another device. Reopen My moves before saving again.';

/** True when both are the same selection, once checked. */
export function sameSelection(a: unknown, b: unknown): boolean {
  return JSON.stringify(selectionSchema.parse(a)) === JSON.stringify(selectionSchema.parse(b));
}

export function checkSelectionUnchanged(expected: unknown, stored: unknown): void {
  if (!sameSelection(expected, stored)) throw new DomainRefusal(selectionChangedSentence);
}
