// What the native host injects into the page before any page script runs.
// In a plain browser window.__KOVATUNE__ is absent and the page runs on
// sample data (preview mode).

export interface KovatuneWindowApi {
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  startDragging(): Promise<void>;
  isMaximized(): Promise<boolean>;
}

export interface KovatuneShell {
  // Runs one of the six host commands; resolves with the parsed JSON answer,
  // rejects with the host's failure value.
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  window: KovatuneWindowApi;
  // Fires after the window was resized, maximized or restored. Returns an
  // unsubscribe function.
  onResized(listener: () => void): () => void;
}

declare global {
  interface Window {
    __KOVATUNE__?: KovatuneShell;
  }
}

// Attribute that makes an element act as the window's title bar.
export const DRAG_REGION_ATTRIBUTE = 'data-drag-region';

export function getShell(): KovatuneShell | undefined {
  return typeof window === 'undefined' ? undefined : window.__KOVATUNE__;
}

/** Spread onto an element to make it a title-bar area: {...dragRegion}. */
export const dragRegion: Readonly<Record<typeof DRAG_REGION_ATTRIBUTE, 'true'>> = {
  [DRAG_REGION_ATTRIBUTE]: 'true',
};
