/**
 * A deep copy of a record in the form the store keeps: plain objects, lists and
 * values, with every field whose value is `undefined` left out (the store
 * refuses such fields, and an optional field without a value must be absent).
 */
export function plainRecord<T>(value: T): T {
  if (Array.isArray(value)) return value.map((item) => plainRecord(item)) as T;
  if (value === null || typeof value !== 'object') return value;
  const copy: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) {
    if (field !== undefined) copy[key] = plainRecord(field);
  }
  return copy as T;
}
