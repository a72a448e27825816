import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { liveSlow, liveStats as stats } from './liveFixtures';
import { createLiveStore, useLiveRegion, type LiveStore } from './liveStore';
import type { Beat, BeatStep, PaintRegion } from './paintBeat';

const slow = (procs: number) => liveSlow({ procs });

// A beat whose passes the test runs by hand, region by region.
function manualBeat() {
  const steps = new Set<BeatStep>();
  const beat: Beat = {
    request: vi.fn(),
    add(step) {
      steps.add(step);
      return () => {
        steps.delete(step);
      };
    },
    stop: vi.fn(),
  };
  return { beat, step: (region: PaintRegion) => steps.forEach((s) => s(region)) };
}

function Cpu({ store, region, renders }: { store: LiveStore; region: PaintRegion; renders: () => void }) {
  renders();
  const m = useLiveRegion(store, region);
  return <b data-region={region}>{m.liveSample?.cpu ?? '-'}</b>;
}

const shown = (region: PaintRegion) => document.querySelector(`[data-region="${region}"]`)?.textContent;

describe('createLiveStore', () => {
  afterEach(cleanup);

  it('without a beat, shows every answer in every region at once', () => {
    const store = createLiveStore();
    const topRenders = vi.fn();
    const livesRenders = vi.fn();
    render(
      <>
        <Cpu store={store} region="top" renders={topRenders} />
        <Cpu store={store} region="lives" renders={livesRenders} />
      </>,
    );
    act(() => store.addFast(stats(12)));
    expect([shown('top'), shown('lives')]).toEqual(['12', '12']);
    act(() => store.addSlow(slow(214)));
    expect(store.snapshot('hw').slowSample?.procs).toBe(214);
    expect(topRenders).toHaveBeenCalledTimes(3);
  });

  it('with a beat, shows new figures in a region only at its step, and asks for a pass on each fast answer', () => {
    const { beat, step } = manualBeat();
    const store = createLiveStore(undefined, beat);
    beat.add(store.publish);
    const livesRenders = vi.fn();
    render(
      <>
        <Cpu store={store} region="top" renders={() => {}} />
        <Cpu store={store} region="lives" renders={livesRenders} />
      </>,
    );
    act(() => store.addFast(stats(40)));
    expect(beat.request).toHaveBeenCalledOnce();
    expect(store.current().liveSample?.cpu).toBe(40); // a click reads the newest
    expect([shown('top'), shown('lives')]).toEqual(['-', '-']);
    act(() => step('top'));
    expect([shown('top'), shown('lives')]).toEqual(['40', '-']);
    expect(livesRenders).toHaveBeenCalledTimes(1);
    act(() => step('lives'));
    expect(shown('lives')).toBe('40');

    // A slow answer asks for no pass of its own: it shows with the next one.
    act(() => store.addSlow(slow(230)));
    expect(beat.request).toHaveBeenCalledOnce();
    expect(store.snapshot('hero').slowSample).toBeNull();
    act(() => step('hero'));
    expect(store.snapshot('hero').slowSample?.procs).toBe(230);

    // A step with nothing new re-renders nothing.
    act(() => step('lives'));
    const before = livesRenders.mock.calls.length;
    act(() => step('lives'));
    expect(livesRenders).toHaveBeenCalledTimes(before);
  });
});
