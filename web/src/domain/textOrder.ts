// Ids and activity times are compared with the user's locale collation so that
// lists read naturally; every device of a user is expected to share it.
let collator: Intl.Collator | undefined;

export function compareText(a: string, b: string): number {
  collator ??= new Intl.Collator();
  return collator.compare(a, b);
}
