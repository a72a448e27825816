import { getShell } from './shell-api';

/** Whether the page runs inside the native host (false = preview mode). */
export const inShell: boolean = getShell() !== undefined;

function previewDelay(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 300 + Math.random() * 700));
}

/**
 * The page's one way to call the host. Preview mode answers from the sample
 * producer after a short, host-like delay; in the shell any failure becomes
 * the fallback, so callers never see an error.
 */
export async function invokeWithFallback<T, F = T>(
  command: string,
  fallback: F,
  preview: () => T,
  args?: Record<string, unknown>,
): Promise<T | F> {
  try {
    const shell = getShell();
    if (!inShell || !shell) {
      await previewDelay();
      return preview();
    }
    return (await shell.invoke(command, args ?? {})) as T;
  } catch {
    return fallback;
  }
}
