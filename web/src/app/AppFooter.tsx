export function AppFooter() {
  return (
    <footer className="app-footer">
      A nudge, not a nag. <span>Kinetta · Early preview</span>
    </footer>
  );
}
