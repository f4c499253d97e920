import { exerciseWeight } from '../../domain/moves';
import type { Exercise } from '../../domain/records';
import { ArrowUpRightIcon, BarbellIcon } from '../../ui/icons';

export interface MoveCardProps {
  move: Exercise;
  busy: boolean;
  onToggle: (move: Exercise, enabled: boolean) => void;
  onEdit: (move: Exercise) => void;
}

export function MoveCard({ move, busy, onToggle, onEdit }: MoveCardProps) {
  const enabled = move.enabled === true;
  return (
    <article className={enabled ? 'move-card' : 'move-card disabled'}>
      <div className="move-card-top">
        <div className="move-icon">
          <BarbellIcon size={22} />
        </div>
        <label className="toggle">
          {/* Marked, not disabled, while an action runs: a disabled switch would drop the keyboard that just pressed it. */}
          <input
            type="checkbox"
            aria-label={`Enable ${move.name}`}
            checked={enabled}
            aria-disabled={busy ? 'true' : undefined}
            onChange={(event) => {
              if (!busy) onToggle(move, event.currentTarget.checked);
            }}
          />
          {enabled ? 'On' : 'Off'}
        </label>
      </div>
      <h3>{move.name}</h3>
      <p className="move-amount">
        {move.amount} <span>{move.unit}</span>
      </p>
      <p className="small">Random weight {exerciseWeight(move)}</p>
      <p className="muted">{move.tip === '' ? 'Make it your own.' : move.tip}</p>
      {/* Forty cards: each button's name says which move it edits. */}
      <button type="button" className="text-button" aria-label={`Edit move ${move.name}`} onClick={() => onEdit(move)}>
        Edit move <ArrowUpRightIcon size={16} />
      </button>
    </article>
  );
}
