import { createContext, useContext, type ReactNode } from 'react';

export type ThemeName = 'light';

const ThemeContext = createContext<ThemeName | null>(null);

/** The theme the page is drawn in; the page has only the light look. */
export function useTheme(): ThemeName {
  return useContext(ThemeContext) ?? 'light';
}

// Provides the light theme to everything below it; the style sheet's tokens
// hang off the same class so a component drawn outside it looks the same.
export function AppRoot({ children }: { children: ReactNode }) {
  return (
    <ThemeContext.Provider value="light">
      <div className="app-root" data-theme="light">
        {children}
      </div>
    </ThemeContext.Provider>
  );
}
