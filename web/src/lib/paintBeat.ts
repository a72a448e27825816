// Where the web view paints in software (see visibility.ts), the engine
// repaints, in each frame, either the few rectangles that changed or, when
// they are more than ten or cover a quarter of the box around them all, that
// whole box. Live figures and decorations changing all over the dashboard in
// the same frame therefore repaint the whole window, glow, cards, shadows
// and all, which costs more than everything else the idle page does.
//
// The beat keeps each frame's changes in one place: once a second it walks
// the dashboard's regions, a region or two per frame, and whatever wants to
// change something (the live figures, the decorations' motion clock) does so
// in the frame of the region it lies in. Each frame then repaints about that
// region only, and the regions together cost a fraction of one whole-window
// repaint.

/** The dashboard's regions; `rest` is everything outside the others. */
export const PAINT_REGIONS = ['top', 'lives', 'hero', 'hw', 'side', 'rest'] as const;
export type PaintRegion = (typeof PAINT_REGIONS)[number];

/** The frames of a pass and the regions each one changes. Regions share a
 * frame where that costs nothing: the rest holds little but the main
 * column's glow, which repaints everything whenever it moves anyway, and the
 * side bar's two dots and the hardware cards' one live line are three small
 * rectangles, painted one by one. Every frame costs a style pass of its own. */
export const PAINT_FRAMES: readonly (readonly PaintRegion[])[] = [['top', 'rest'], ['lives'], ['hero'], ['hw', 'side']];

/** Where each region lies on the page; the hero region takes the strip below
 * it, whose process count changes with the slow samples. */
export const REGION_SELECTORS: Readonly<Record<Exclude<PaintRegion, 'rest'>, string>> = {
  top: '.top',
  lives: '.lives',
  hero: '.hero, .strip',
  hw: '.hw',
  side: '.side',
};

/** The region an element lies in. */
export function regionOf(element: Element | null): PaintRegion {
  if (element !== null) {
    for (const region of PAINT_REGIONS) {
      if (region !== 'rest' && element.closest(REGION_SELECTORS[region]) !== null) return region;
    }
  }
  return 'rest';
}

/** The wait between a pass's frames: longer than a display frame, so that
 * the engine paints each frame's changes before the next frame makes its
 * own. Animation-frame callbacks would be the natural clock, but WebKitGTK
 * stops collecting the page's garbage on its idle timer while the animations
 * are moved from inside them (its script heap then grows to its first
 * allocation-driven collection, about 32 MB); plain timer tasks keep it. */
export const FRAME_GAP_MS = 40;

export type BeatStep = (region: PaintRegion) => void;

export interface Beat {
  /** Starts a pass over the regions; one asked for during a pass runs when
   * that pass ends, so nothing published meanwhile waits a whole beat. */
  request(): void;
  /** Adds a step run for each region of every pass, in the region's frame;
   * returns its removal. */
  add(step: BeatStep): () => void;
  /** Ends the beat: no further pass or fallback. */
  stop(): void;
}

export interface BeatOptions {
  /** Runs a callback after the current frame has been painted (by default
   * a timer FRAME_GAP_MS away). */
  frame?: (callback: () => void) => unknown;
  /** A pass runs at least this long after the previous one started, live
   * answers or not, so that the decorations keep moving without them. */
  fallbackMs?: number;
  setTimer?: (callback: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
  /** While it is hidden (the window minimized) the fallback rests; the beat
   * starts again when it shows. */
  doc?: Document;
}

export function createBeat({
  setTimer = (cb, ms) => setTimeout(cb, ms),
  clearTimer = (t) => clearTimeout(t as ReturnType<typeof setTimeout>),
  frame = (cb) => setTimer(cb, FRAME_GAP_MS),
  fallbackMs = 1250,
  doc = document,
}: BeatOptions = {}): Beat {
  const steps = new Set<BeatStep>();
  let running = false;
  let again = false;
  let stopped = false;
  let fallback: unknown = null;

  const armFallback = (): void => {
    if (fallback !== null) clearTimer(fallback);
    fallback = stopped ? null : setTimer(onFallback, fallbackMs);
  };
  function onFallback(): void {
    fallback = null;
    if (doc.visibilityState !== 'hidden') request();
  }
  const onVisibility = (): void => {
    if (doc.visibilityState !== 'hidden') request();
  };

  // Each frame's changes are painted before the next frame runs, as the
  // next one is asked for only once this one has made its changes.
  const runFrame = (index: number): void => {
    if (stopped) return;
    for (const region of PAINT_FRAMES[index]) for (const step of steps) step(region);
    if (index + 1 < PAINT_FRAMES.length) {
      frame(() => runFrame(index + 1));
      return;
    }
    running = false;
    if (again) {
      again = false;
      request();
    }
  };

  function request(): void {
    if (stopped) return;
    if (running) {
      again = true;
      return;
    }
    running = true;
    armFallback();
    frame(() => runFrame(0));
  }

  armFallback();
  doc.addEventListener('visibilitychange', onVisibility);
  return {
    request,
    add(step) {
      steps.add(step);
      return () => {
        steps.delete(step);
      };
    },
    stop() {
      stopped = true;
      doc.removeEventListener('visibilitychange', onVisibility);
      if (fallback !== null) clearTimer(fallback);
      fallback = null;
      steps.clear();
    },
  };
}
