// A refusal of a domain operation: one fixed sentence meant for the user.
export class DomainRefusal extends Error {
  constructor(sentence: string) {
    super(sentence);
    this.name = 'DomainRefusal';
  }
}

/** An edit of an activity that was deleted meanwhile, on another device or by a connected assistant. */
export const activityGoneSentence = 'This activity has been deleted elsewhere, so your changes were not saved.';

// A field this device changed that another device changed too, to something else, since the form was made.
export const preferencesChangedSentence = 'Your preferences changed on another device. Reopen Settings before saving again.';
export const moveChangedSentence = 'This move changed on another device. Reopen it before saving again.';
export const activityChangedSentence = 'This activity changed on another device. Reopen it before saving again.';

/** A record a form's checks refuse: the sentence of the first problem, and every field found wrong. */
export class FieldRefusal extends DomainRefusal {
  constructor(
    sentence: string,
    readonly fields: readonly string[],
  ) {
    super(sentence);
    this.name = 'FieldRefusal';
  }
}
