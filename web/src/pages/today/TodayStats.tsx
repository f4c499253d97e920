import { activeMs } from '../../domain/day';
import { activeMinuteChangesAt } from '../../domain/dayChanges';
import { useNow } from '../../app/useNow';
import type { ShellPageProps } from '../../app/pageProps';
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

export function TodayStats({ appState, todaysDone }: ShellPageProps) {
  const now = useNow((at) => activeMinuteChangesAt(appState.day, at));
  const enabledMoves = appState.exercises.filter((move) => move.enabled === true).length;
  return (
    <div className="stats">
      <Tile caption="Moves today" figure={todaysDone.length} note="little wins" />
      <Tile caption="Active day time" figure={formatActiveTime(activeMs(appState.day, now))} note="breaks excluded" />
      <Tile caption="Your move list" figure={enabledMoves} note="ready to rotate" />
    </div>
  );
}
