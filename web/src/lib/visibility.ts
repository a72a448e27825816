// How the page adapts to the web view it is shown in.
//
// A minimized or hidden window still runs CSS animations in some web views,
// and every frame costs a repaint. While the document is hidden the root
// carries `paused`, which freezes every animation in place.
//
// The Linux host's WebKitGTK view paints without a compositor: every frame
// in which anything moves repaints in software, and that path draws no
// backdrop-filter although the engine reports support for it. There the root
// carries `soft-paint`: the translucent bars and the modal backdrop use their
// denser plain tint instead of a see-through one, the live figures jump
// instead of gliding, and the endless decorations move on the motion clock
// (see main.tsx). Web views that composite on the GPU keep the full motion.
function syncVisibility(): void {
  document.documentElement.classList.toggle('paused', document.visibilityState === 'hidden');
}

/** True inside the Linux host's web view, which paints every frame in
 * software (see the note on `soft-paint` above). */
export function paintsInSoftware(): boolean {
  const ua = navigator.userAgent;
  return window.__KOVATUNE__ !== undefined && /Linux/.test(ua) && /AppleWebKit/.test(ua) && !/Chrome|Edg\//.test(ua);
}

if (typeof document !== 'undefined') {
  syncVisibility();
  document.addEventListener('visibilitychange', syncVisibility);
  if (paintsInSoftware()) document.documentElement.classList.add('soft-paint');
}
