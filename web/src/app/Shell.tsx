import { AppFooter } from './AppFooter';
import { MessageLines } from './MessageLines';
import { PageHeading } from './PageHeading';
import type { PageName, ShellPageProps } from './pageProps';
import { pageComponents, shellDialogs } from './pageRegistry';
import { Sidebar } from './Sidebar';
import { TopBar } from './TopBar';
import { UnitList } from './UnitList';

export interface ShellProps {
  page: PageName;
  statusText: string;
  onDismissError: () => void;
  pageProps: ShellPageProps;
}

export function Shell({ page, statusText, onDismissError, pageProps }: ShellProps) {
  const Page = pageComponents[page];
  return (
    <div className="app-shell">
      <Sidebar
        page={page}
        email={pageProps.user.email}
        onNavigate={pageProps.setPage}
        onSignOut={() => void pageProps.signOutAction()}
      />
      <div className="main-area">
        <TopBar busy={pageProps.busy} />
        <main className="content">
          <MessageLines errorText={pageProps.errorText} statusText={statusText} onDismissError={onDismissError} />
          <PageHeading page={page} onNewMove={pageProps.newMoveDraft} onNewActivity={pageProps.newActivityDraft} />
          <Page {...pageProps} />
        </main>
        <AppFooter />
      </div>
      {shellDialogs.map((Dialog, index) => (
        <Dialog key={index} {...pageProps} />
      ))}
      <UnitList />
    </div>
  );
}
