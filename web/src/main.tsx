/// <reference types="vite/client" />
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import './styles.css';
import './lib/visibility';
import { startMotionClock } from './lib/motionClock';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

// Four ticks a second: as fast as the quickest decoration steps, while the
// idle dashboard renders a handful of frames a second instead of sixty.
startMotionClock(250);
