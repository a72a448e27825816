// A minimized or hidden window still runs CSS animations in some web views,
// and every frame costs a software-composited repaint. While the document is
// hidden the root carries `paused`, which freezes every animation in place.
function sync(): void {
  document.documentElement.classList.toggle('paused', document.visibilityState === 'hidden');
}

if (typeof document !== 'undefined') {
  sync();
  document.addEventListener('visibilitychange', sync);
}

export {};
