import type { DayAction } from '../../domain/day';
import { minutesLeftChangeAt } from '../../domain/dayChanges';
import { useNow } from '../../app/useNow';
import type { ShellPageProps } from '../../app/pageProps';
import { AppButton } from '../../ui/AppButton';
import { ArrowUpRightIcon, CoffeeIcon, PlayFilledIcon, PlayIcon } from '../../ui/icons';
import { dayCardWording } from './dayCardWording';
import { useThisDeviceForReminders } from './todayActions';

const iconSize = 18;

function DayButtons({ working, onBreak, busy, open }: { working: boolean; onBreak: boolean; busy: boolean; open: (action: DayAction) => void }) {
  if (!working && !onBreak) {
    return (
      <AppButton appearance="primary" disabled={busy} onClick={() => open('start')}>
        <PlayFilledIcon size={iconSize} />
        Start my day
      </AppButton>
    );
  }
  return (
    <>
      {working ? (
        <AppButton appearance="primary" disabled={busy} onClick={() => open('break')}>
          <CoffeeIcon size={iconSize} />
          Take a break
        </AppButton>
      ) : (
        <AppButton appearance="primary" disabled={busy} onClick={() => open('resume')}>
          <PlayIcon size={iconSize} />
          End break
        </AppButton>
      )}
      <AppButton appearance="secondary" disabled={busy} onClick={() => open('end')}>
        End my day
      </AppButton>
    </>
  );
}

export function DayCard(props: ShellPageProps) {
  const { appState, busy, isDueNow, working, onBreak, holdsReminders, setDayAction } = props;
  const now = useNow((at) => (working ? minutesLeftChangeAt(appState.day, at) : null));
  const wording = dayCardWording(appState.day, now, isDueNow);
  return (
    <section className="day-card">
      <div className="day-main">
        <span className="status-pill">
          <span />
          {wording.pill}
        </span>
        <h2>{wording.heading}</h2>
        <p>{wording.paragraph}</p>
        <div className="actions">
          <DayButtons working={working} onBreak={onBreak} busy={busy} open={setDayAction} />
        </div>
        {holdsReminders ? null : (
          <div className="small">
            <div>Reminders are set for another device. You can pause or end your day here.</div>
            <AppButton appearance="secondary" disabled={busy} onClick={() => void useThisDeviceForReminders(props)}>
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
        <span className="small">{`Every ${appState.preferences.intervalMinutes} active minutes`}</span>
      </div>
    </section>
  );
}
