import type { DayAction } from '../../domain/day';
import { minutesLeftChangeAt } from '../../domain/dayChanges';
import type { Day } from '../../domain/records';
import { useNow } from '../../app/useNow';
import { AppButton } from '../../ui/AppButton';
import { ArrowUpRightIcon, CoffeeIcon, PlayFilledIcon, PlayIcon } from '../../ui/icons';
import { dayCardWording } from './dayCardWording';

const iconSize = 18;

/** The id of the day buttons' row: the place the keyboard goes back to from the day and its prompt. */
export const dayButtonsId = 'day-buttons';

// One primary button in one place whatever the day's state, so that the
// keyboard, given back to it when its dialog closes, stays there as it changes.
// "End my day" leaves with the day; the keyboard it held goes to the row's first button.
function DayButtons({ working, onBreak, busy, open }: { working: boolean; onBreak: boolean; busy: boolean; open: (action: DayAction) => void }) {
  const dayOpen = working || onBreak;
  const primary = !dayOpen
    ? { action: 'start' as const, icon: <PlayFilledIcon size={iconSize} />, label: 'Start my day' }
    : working
      ? { action: 'break' as const, icon: <CoffeeIcon size={iconSize} />, label: 'Take a break' }
      : { action: 'resume' as const, icon: <PlayIcon size={iconSize} />, label: 'End break' };
  return (
    <div className="actions" id={dayButtonsId} data-keyboard-return={dayButtonsId}>
      <AppButton appearance="primary" disabled={busy} onClick={() => open(primary.action)}>
        {primary.icon}
        {primary.label}
      </AppButton>
      {dayOpen ? (
        <AppButton appearance="secondary" disabled={busy} onClick={() => open('end')}>
          End my day
        </AppButton>
      ) : null}
    </div>
  );
}

export interface DayCardProps {
  day: Day | null;
  intervalMinutes: number;
  busy: boolean;
  isDueNow: boolean;
  working: boolean;
  onBreak: boolean;
  holdsReminders: boolean;
  onDayAction: (action: DayAction) => void;
  onUseThisDevice: () => void;
}

export function DayCard(props: DayCardProps) {
  const { day, intervalMinutes, busy, isDueNow, working, onBreak, holdsReminders, onDayAction, onUseThisDevice } = props;
  const now = useNow((at) => (working ? minutesLeftChangeAt(day, at) : null));
  const wording = dayCardWording(day, now, isDueNow);
  return (
    <section className="day-card">
      <div className="day-main">
        <span className="status-pill">
          <span />
          {wording.pill}
        </span>
        <h2>{wording.heading}</h2>
        <p>{wording.paragraph}</p>
        <DayButtons working={working} onBreak={onBreak} busy={busy} open={onDayAction} />
        {holdsReminders ? null : (
          // Leaves once this device holds the reminders: the keyboard goes to the day's buttons.
          <div className="small" data-keyboard-return={dayButtonsId}>
            <div>Reminders are set for another device. You can pause or end your day here.</div>
            <AppButton appearance="secondary" disabled={busy} onClick={onUseThisDevice}>
              Use this device for reminders
            </AppButton>
          </div>
        )}
      </div>
      <div className="countdown">
        <div className="countdown-ring">
          <ArrowUpRightIcon size={22} />
          <strong>{wording.figure}</strong>
          <span>{wording.caption}</span>
        </div>
        <span className="small">{`Every ${intervalMinutes} active minutes`}</span>
      </div>
    </section>
  );
}
