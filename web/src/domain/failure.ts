// A refusal of a domain operation: one fixed sentence meant for the user.
export class DomainRefusal extends Error {
  constructor(sentence: string) {
    super(sentence);
    this.name = 'DomainRefusal';
  }
}

/** An edit of an activity that was deleted meanwhile, on another device or by a connected assistant. */
export const activityGoneSentence = 'This activity has been deleted elsewhere, so your changes were not saved.';
