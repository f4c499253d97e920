// The amount and its unit, as a move and a logged activity both carry them;
// the limits mirror the record validators.
export function AmountFields({ amount, unit }: { amount: number; unit: string }) {
  return (
    <div className="form-row">
      <label>
        Amount
        <input type="number" name="amount" min="0.01" max="100000" step="any" required defaultValue={amount} />
      </label>
      <label>
        Unit
        <input type="text" name="unit" list="units" maxLength={30} required defaultValue={unit} />
      </label>
    </div>
  );
}
