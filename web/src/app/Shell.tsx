import type { ReactNode } from 'react';
import { AppFooter } from './AppFooter';
import { MessageLines } from './MessageLines';
import { PageHeading } from './PageHeading';
import type { PageName } from './pageNames';
import { Sidebar } from './Sidebar';
import { TopBar } from './TopBar';
import { UnitList } from './UnitList';

export interface ShellProps {
  page: PageName;
  email: string | null;
  busy: boolean;
  errorText: string;
  statusText: string;
  onDismissError: () => void;
  onNavigate: (page: PageName) => void;
  onSignOut: () => void;
  onNewMove?: () => void;
  onNewActivity?: () => void;
  /** The page shown. */
  children: ReactNode;
  /** The dialogs drawn over any page. */
  dialogs: ReactNode;
}

/** The signed-in frame around the page: navigation, top bar, message lines, heading, footer. */
export function Shell(props: ShellProps) {
  const { page, email, busy, errorText, statusText, onDismissError, onNavigate, onSignOut, onNewMove, onNewActivity } = props;
  return (
    <div className="app-shell">
      <Sidebar page={page} email={email} onNavigate={onNavigate} onSignOut={onSignOut} />
      <div className="main-area">
        <TopBar busy={busy} />
        <main className="content">
          <MessageLines errorText={errorText} statusText={statusText} onDismissError={onDismissError} />
          <PageHeading page={page} onNewMove={onNewMove} onNewActivity={onNewActivity} />
          {props.children}
        </main>
        <AppFooter />
      </div>
      {props.dialogs}
      <UnitList />
    </div>
  );
}
