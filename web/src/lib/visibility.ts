// How the page adapts to the web view it is shown in.
//
// A minimized or hidden window still runs CSS animations in some web views,
// and every frame costs a repaint. While the document is hidden the root
// carries `paused`, which freezes every animation in place.
//
// The Linux host's WebKitGTK view paints without a compositor, and that path
// draws no backdrop-filter although the engine reports support for it. There
// the root carries `no-blur` and the translucent bars and the modal backdrop
// use their denser plain tint instead of a see-through one.
function syncVisibility(): void {
  document.documentElement.classList.toggle('paused', document.visibilityState === 'hidden');
}

/** True inside the Linux host's web view, which paints every frame in
 * software (see the note on `no-blur` above). */
export function paintsInSoftware(): boolean {
  const ua = navigator.userAgent;
  return window.__KOVATUNE__ !== undefined && /Linux/.test(ua) && /AppleWebKit/.test(ua) && !/Chrome|Edg\//.test(ua);
}

if (typeof document !== 'undefined') {
  syncVisibility();
  document.addEventListener('visibilitychange', syncVisibility);
  if (paintsInSoftware()) document.documentElement.classList.add('no-blur');
}

