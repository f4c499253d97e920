import { activeMs } from '../../domain/day';
import { activeMinuteChangesAt } from '../../domain/dayChanges';
import type { Day, Exercise } from '../../domain/records';
import { useNow } from '../../app/useNow';
import { formatActiveTime } from '../../app/formatters';

function Tile({ caption, figure, note }: { caption: string; figure: string | number; note: string }) {
  return (
    <article>
      <span>{caption}</span>
      <strong>
        {figure}
        <small>{note}</small>
      </strong>
    </article>
  );
}

export interface TodayStatsProps {
  day: Day | null;
  exercises: readonly Exercise[];
  doneToday: number;
}

export function TodayStats({ day, exercises, doneToday }: TodayStatsProps) {
  const now = useNow((at) => activeMinuteChangesAt(day, at));
  const enabledMoves = exercises.filter((move) => move.enabled === true).length;
  return (
    <div className="stats">
      <Tile caption="Moves today" figure={doneToday} note="little wins" />
      <Tile caption="Active day time" figure={formatActiveTime(activeMs(day, now))} note="breaks excluded" />
      <Tile caption="Your move list" figure={enabledMoves} note="ready to rotate" />
    </div>
  );
}
