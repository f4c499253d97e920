import { runTransaction, type Firestore, type Transaction, type TransactionOptions } from 'firebase/firestore/lite';

/**
 * `runTransaction` without the listener it leaves behind: the lite library
 * makes a task queue for every transaction, and each queue adds a
 * "visibilitychange" listener to the document that nothing ever removes. The
 * queue is made while `runTransaction` is called, so the listeners added during
 * that call are the queue's; they are removed once the transaction has ended.
 */
export async function runTransactionOnce<T>(
  db: Firestore,
  update: (transaction: Transaction) => Promise<T>,
  options?: TransactionOptions,
): Promise<T> {
  if (typeof document === 'undefined') return runTransaction(db, update, options);
  const target = document;
  const added: EventListenerOrEventListenerObject[] = [];
  const hadOwn = Object.hasOwn(target, 'addEventListener');
  const add = target.addEventListener;
  target.addEventListener = function (type: string, listener: EventListenerOrEventListenerObject, options?: boolean | AddEventListenerOptions) {
    if (type === 'visibilitychange') added.push(listener);
    add.call(this, type, listener, options);
  };
  let running: Promise<T>;
  try {
    running = runTransaction(db, update, options);
  } finally {
    if (hadOwn) target.addEventListener = add;
    else Reflect.deleteProperty(target, 'addEventListener');
  }
  try {
    return await running;
  } finally {
    for (const listener of added) target.removeEventListener('visibilitychange', listener);
  }
}
