export const notSavedText = 'Not saved yet.';

/**
 * Said beside a form's Save button while the form shows changes that a save
 * did not store. The live region stays in place, so screen readers announce
 * the text when it appears, without taking the focus.
 */
export function NotSavedNote({ shown }: { shown: boolean }) {
  return (
    <span className="small" aria-live="polite">
      {shown ? notSavedText : ''}
    </span>
  );
}
