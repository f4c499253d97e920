import { AppButton } from '../ui/AppButton';
import { PlusIcon } from '../ui/icons';
import type { PageName } from './pageNames';

export interface PageHeadingProps {
  page: PageName;
  onNewMove: () => void;
  onNewActivity: () => void;
}

export function PageHeading({ page, onNewMove, onNewActivity }: PageHeadingProps) {
  const today = page === 'Today';
  return (
    <div className="page-heading">
      <div>
        <span className="eyebrow">{today ? 'MAKE A LITTLE ROOM TO MOVE' : 'YOUR MOVEMENT, YOUR WAY'}</span>
        <h1>{today ? 'A little goes a long way.' : page}</h1>
      </div>
      {page === 'Settings' ? null : page === 'My moves' ? (
        <AppButton appearance="secondary" onClick={onNewMove}>
          <PlusIcon size={18} />
          Add a move
        </AppButton>
      ) : (
        <AppButton appearance="secondary" onClick={onNewActivity}>
          <PlusIcon size={18} />
          Log activity
        </AppButton>
      )}
    </div>
  );
}
