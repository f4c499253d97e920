import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles.css';
import { App } from './app/App';
import { AppRoot } from './ui/AppRoot';
import { liveServices } from './app/liveServices';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot>
      <App services={liveServices} />
    </AppRoot>
  </StrictMode>,
);
