/// <reference types="vite/client" />
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import './styles.css';
import { paintsInSoftware } from './lib/visibility';
import { startMotionClockOnBeat } from './lib/motionClock';
import { createBeat } from './lib/paintBeat';

// Where every frame is painted in software, a repaint of the dashboard costs
// tens of milliseconds of CPU whatever moved; there the decorations step once
// a second, with the live figures, instead of at their own pace, and both
// change one region per frame (see lib/paintBeat.ts). The loading screen is
// on show for a few seconds only and its spinning rings, sampled once a
// second, would seem to jump or turn backwards: it keeps its motion.
const beat = paintsInSoftware() ? createBeat() : undefined;

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App beat={beat} />
  </StrictMode>,
);

if (beat) startMotionClockOnBeat(beat, { exempt: '.load' });
