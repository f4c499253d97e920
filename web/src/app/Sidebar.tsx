import logo from '../assets/kinetta.svg';
import { ArrowUpRightIcon, BarbellIcon, ChartBarIcon, GearIcon, HouseIcon, SignOutIcon, type IconProps } from '../ui/icons';
import type { PageName } from './pageNames';

const navigation: ReadonlyArray<[PageName, (props: IconProps) => React.ReactNode]> = [
  ['Today', HouseIcon],
  ['My moves', BarbellIcon],
  ['Activity', ChartBarIcon],
  ['Settings', GearIcon],
];

export interface SidebarProps {
  page: PageName;
  email: string | null;
  onNavigate: (page: PageName) => void;
  onSignOut: () => void;
}

// Never disabled while an action runs: navigating reloads, and a sign-out click
// during an action is dropped by the action guard.
export function Sidebar({ page, email, onNavigate, onSignOut }: SidebarProps) {
  return (
    <aside className="sidebar">
      <a className="brand" href="#today" onClick={() => onNavigate('Today')}>
        <img src={logo} width={40} height={40} alt="" />
        <span>
          Kinetta
          <span className="brand-sub">A LITTLE MORE MOVEMENT</span>
        </span>
      </a>
      <p className="nav-caption">YOUR SPACE</p>
      <nav aria-label="Main navigation">
        {navigation.map(([label, Icon]) => (
          <button
            key={label}
            type="button"
            className={label === page ? 'active' : undefined}
            aria-current={label === page ? 'page' : undefined}
            onClick={() => onNavigate(label)}
          >
            <Icon size={21} />
            {label}
          </button>
        ))}
      </nav>
      <div className="sidebar-bottom">
        <ArrowUpRightIcon size={32} className="tiny-arrow" />
        <p>
          Small moves.
          <br />
          <strong>Better days.</strong>
        </p>
        <div className="account-name">{email}</div>
        <button type="button" className="quiet" onClick={onSignOut}>
          <SignOutIcon size={18} /> Sign out
        </button>
      </div>
    </aside>
  );
}
