import type { DocumentData, DocumentReference, DocumentSnapshot, Firestore, Transaction, TransactionOptions } from 'firebase/firestore/lite';
import { refuseIfAbandoned, type CloudWatch } from './silenceLimit';
import { runTransactionOnce } from './transactionRunner';

type Ref = DocumentReference<DocumentData>;

/** The steps of a transaction the repository takes. */
export interface TransactionSteps {
  get(ref: Ref): Promise<DocumentSnapshot<DocumentData>>;
  set(ref: Ref, data: DocumentData): void;
  update(ref: Ref, data: DocumentData): void;
  delete(ref: Ref): void;
}

function stepsOf(transaction: Transaction, watch: CloudWatch): TransactionSteps {
  return {
    get: (ref) => watch.answer(transaction.get(ref)),
    set: (ref, data) => void transaction.set(ref, data),
    update: (ref, data) => void transaction.update(ref, data),
    delete: (ref) => void transaction.delete(ref),
  };
}

/**
 * A transaction under a silence limit. The library runs the update again when
 * its reads are answered late and after a refused commit, also long after the
 * page gave up; every such run of a given-up transaction throws before it
 * hands over its writes (the library then commits nothing and runs it no
 * more), so a change the user was told had failed never lands.
 */
export function runWatchedTransaction<T>(
  db: Firestore,
  watch: CloudWatch,
  update: (steps: TransactionSteps) => Promise<T>,
  options?: TransactionOptions,
): Promise<T> {
  return runTransactionOnce(db, async (transaction) => {
    // A run begins after a failure of the last one, which is no answer; reads
    // of the last run that answer late tell nothing of this one.
    const run = watch.attempt();
    refuseIfAbandoned(run);
    const result = await update(stepsOf(transaction, run));
    refuseIfAbandoned(run);
    // The library sends the commit next. Its answer may be lost, and the next
    // run cannot tell whether it landed: from here on the action's outcome is unknown.
    run.sent();
    return result;
  }, options);
}
