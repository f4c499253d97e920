export const suggestedUnits = ['reps', 'minutes', 'steps', 'km', 'glasses'] as const;

/** Suggestions for the unit fields of the move and activity dialogs. */
export function UnitList() {
  return (
    <datalist id="units">
      {suggestedUnits.map((unit) => (
        <option key={unit} value={unit} />
      ))}
    </datalist>
  );
}
