import { z } from 'zod/mini';
import { exerciseCategories } from '../catalogue';
import { isActivityTime, ValidationError, type Validator } from '../validation';

// The work-timer program's movement export, checked whole before anything is
// mapped. Text limits count UTF-16 code units, as string length does.

const uuidForm =
  /^(?:[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|0{8}-0{4}-0{4}-0{4}-0{12}|f{8}-f{4}-f{4}-f{4}-f{12})$/i;

// Dot-separated local segments, never ending in an apostrophe; labels that
// start with a letter or digit; a last label of two letters or more.
const emailForm =
  /^[A-Za-z0-9_'+-]+(?:\.[A-Za-z0-9_'+-]+)*(?<!')@(?:[A-Za-z0-9][A-Za-z0-9-]*\.)+[A-Za-z]{2,}$/;

export const maxWorkspaces = 100;
export const maxMovesPerWorkspace = 10_000;
export const maxHistoryPerWorkspace = 100_000;

const uuid = z.string().check(z.regex(uuidForm, 'Use a UUID.'));
const dateTime = z.string().check(z.refine(isActivityTime, 'Use a date-time such as 2024-03-01T09:30:00Z.'));

// The library's own length checks count code points; the format counts UTF-16 units.
const limited = (max: number) => z.refine<string>((value) => value.length <= max, `Use at most ${max} characters.`);
const upTo = (max: number) => z.string().check(limited(max));
const trimmedUpTo = (max: number) => z.string().check(z.trim(), z.minLength(1), limited(max));

const person = z.object({
  id: upTo(200),
  email: z.string().check(z.regex(emailForm, 'Use an e-mail address.')),
  name: upTo(200),
});

const exportMove = z.object({
  id: uuid,
  updatedAt: z.string(),
  name: trimmedUpTo(160),
  amount: z.number().check(z.gt(0), z.lte(100_000)),
  unit: trimmedUpTo(30),
  enabled: z.boolean(),
  tip: upTo(300),
  weight: z.optional(z.int().check(z.gte(1), z.lte(10))),
  category: z.optional(z.enum(exerciseCategories as [string, ...string[]])),
});

const historyRow = z.object({
  id: uuid,
  updatedAt: z.string(),
  name: upTo(160),
  exerciseId: uuid,
  amount: z.number().check(z.gt(0)),
  unit: upTo(30),
  at: dateTime,
  status: z.enum(['done', 'skipped']),
});

const workspace = z.object({
  id: uuid,
  timezone: z.nullable(z.string()),
  exercises: z.array(exportMove).check(z.maxLength(maxMovesPerWorkspace)),
  history: z.array(historyRow).check(z.maxLength(maxHistoryPerWorkspace)),
  preferences: z.nullable(
    z.object({ intervalMinutes: z.number().check(z.gte(5), z.lte(240)), sound: z.optional(z.boolean()) }),
  ),
});

const exportFile = z.object({
  format: z.literal('slatebook-movement-export'),
  version: z.literal(1),
  exportedAt: dateTime,
  person,
  workspaces: z.array(workspace).check(z.maxLength(maxWorkspaces)),
});

export type SlatebookExport = z.output<typeof exportFile>;
export type SlatebookPerson = SlatebookExport['person'];
export type SlatebookWorkspace = SlatebookExport['workspaces'][number];

/** The parsed file as the export format describes it, or a `ValidationError` listing every problem. */
export const slatebookExportSchema: Validator<SlatebookExport> = {
  parse(value) {
    const result = exportFile.safeParse(value);
    if (result.success) return result.data;
    throw new ValidationError(
      result.error.issues.map((issue) => ({
        path: issue.path.map(String).join('.'),
        kind: issue.code,
        message: issue.message,
      })),
    );
  },
};
