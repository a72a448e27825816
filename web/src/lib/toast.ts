import { useCallback, useEffect, useRef, useState } from 'react';

export const TOAST_MS = 2600;

export interface ToastController {
  show(text: string): void;
  dispose(): void;
}

// One pending hide timer at a time: a new text restarts the full display time.
export function createToastController(
  setText: (text: string) => void,
  durationMs: number = TOAST_MS,
): ToastController {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    show(text) {
      setText(text);
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = undefined;
        setText('');
      }, durationMs);
    },
    dispose() {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
    },
  };
}

// Returns the current toast text ('' hides it) and a stable showToast.
export function useToast(): [string, (text: string) => void] {
  const [text, setText] = useState('');
  const controller = useRef<ToastController | null>(null);
  if (controller.current === null) controller.current = createToastController(setText);
  useEffect(() => () => controller.current?.dispose(), []);
  const showToast = useCallback((t: string) => controller.current?.show(t), []);
  return [text, showToast];
}
