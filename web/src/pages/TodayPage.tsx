import { Modal } from '../app/Modal';
import type { ShellPageProps } from '../app/pageProps';

export function TodayPage(_props: ShellPageProps) {
  return <div className="page-frame" />;
}

const dayActionTitles = { start: 'Start my day', break: 'Take a break', resume: 'End break', end: 'End my day' } as const;

export function DayActionDialog({ dayAction, setDayAction, errorText }: ShellPageProps) {
  if (!dayAction) return null;
  return <Modal title={dayActionTitles[dayAction]} onClose={() => setDayAction(null)} error={errorText} children={null} />;
}
