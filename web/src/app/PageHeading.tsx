import { AppButton } from '../ui/AppButton';
import { PlusIcon } from '../ui/icons';
import type { PageName } from './pageNames';

export interface PageHeadingProps {
  page: PageName;
  /** Absent while nothing can be written: the heading then offers no new record. */
  onNewMove?: () => void;
  onNewActivity?: () => void;
}

export function PageHeading({ page, onNewMove, onNewActivity }: PageHeadingProps) {
  const today = page === 'Today';
  const newRecord =
    page === 'Settings' ? null : page === 'My moves' ? { label: 'Add a move', onClick: onNewMove } : { label: 'Log activity', onClick: onNewActivity };
  return (
    <div className="page-heading">
      <div>
        <span className="eyebrow">{today ? 'MAKE A LITTLE ROOM TO MOVE' : 'YOUR MOVEMENT, YOUR WAY'}</span>
        <h1>{today ? 'A little goes a long way.' : page}</h1>
      </div>
      {newRecord?.onClick ? (
        <AppButton appearance="secondary" onClick={newRecord.onClick}>
          <PlusIcon size={18} />
          {newRecord.label}
        </AppButton>
      ) : null}
    </div>
  );
}
