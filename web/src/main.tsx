/// <reference types="vite/client" />
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import './styles.css';
import { paintsInSoftware } from './lib/visibility';
import { startMotionClock } from './lib/motionClock';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

// Where every frame is painted in software, a repaint of the dashboard costs
// tens of milliseconds of CPU whatever moved; there the decorations step once
// a second, as the live figures do, instead of at their own pace. The loading
// screen is on show for a few seconds only and its spinning rings, sampled
// once a second, would seem to jump or turn backwards: it keeps its motion.
if (paintsInSoftware()) startMotionClock(1000, { exempt: '.load' });
