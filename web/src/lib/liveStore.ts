// The live figures live outside the component tree: an answer re-renders the
// components that show live figures, not the dashboard around them. Each of
// them reads the figures of its paint region (see paintBeat.ts). With a beat
// (whose steps include `publish`), a region sees new figures only in its own
// frame of the next pass; without one, every region sees each answer at once.

import { useSyncExternalStore } from 'react';
import type { LiveMonitor, LiveSlow, LiveStats } from '../types';
import { applyFast, applySlow, initialLiveMonitor } from './live';
import { PAINT_REGIONS, type Beat, type PaintRegion } from './paintBeat';

export interface LiveStore {
  /** The newest figures, for what is built on a click (the message). */
  current(): LiveMonitor;
  /** The figures a region shows. */
  snapshot(region: PaintRegion): LiveMonitor;
  subscribe(region: PaintRegion, listener: () => void): () => void;
  /** Folds in a one-second answer. */
  addFast(sample: LiveStats): void;
  /** Folds in a five-second answer; with a beat it shows on the next pass. */
  addSlow(sample: LiveSlow): void;
  /** Shows the newest figures in `region`: the beat's step for the store. */
  publish(region: PaintRegion): void;
}

export function createLiveStore(initial: LiveMonitor = initialLiveMonitor(), beat?: Beat): LiveStore {
  let latest = initial;
  const shown = new Map<PaintRegion, LiveMonitor>(PAINT_REGIONS.map((r) => [r, initial]));
  const listeners = new Map<PaintRegion, Set<() => void>>(PAINT_REGIONS.map((r) => [r, new Set()]));

  const publish = (region: PaintRegion): void => {
    if (shown.get(region) === latest) return;
    shown.set(region, latest);
    for (const listener of [...listeners.get(region)!]) listener();
  };
  const publishAll = (): void => PAINT_REGIONS.forEach(publish);

  return {
    current: () => latest,
    snapshot: (region) => shown.get(region)!,
    subscribe(region, listener) {
      const set = listeners.get(region)!;
      set.add(listener);
      return () => {
        set.delete(listener);
      };
    },
    addFast(sample) {
      latest = { ...latest, liveSample: sample, history: applyFast(latest.history, sample) };
      if (beat) beat.request();
      else publishAll();
    },
    addSlow(sample) {
      latest = { ...latest, slowSample: sample, history: applySlow(latest.history, sample) };
      if (!beat) publishAll();
    },
    publish,
  };
}

/** The figures `region` shows; re-renders the caller when they change. */
export function useLiveRegion(store: LiveStore, region: PaintRegion): LiveMonitor {
  return useSyncExternalStore(
    (listener) => store.subscribe(region, listener),
    () => store.snapshot(region),
  );
}
