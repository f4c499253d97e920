// A refusal of a domain operation: one fixed sentence meant for the user.
export class DomainRefusal extends Error {
  constructor(sentence: string) {
    super(sentence);
    this.name = 'DomainRefusal';
  }
}
