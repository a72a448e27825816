#pragma once
// What a frameless window answers to WM_GETMINMAXINFO so that, maximized, it
// covers exactly the work area of the monitor it maximizes on. Plain numbers
// (physical pixels, virtual-screen coordinates), so the rule is checked on
// any platform.
//
// The window manager reads ptMaxSize and ptMaxPosition as if the window
// maximized on the primary monitor and then adjusts them for the monitor it
// really goes to: the position is moved to the same spot relative to that
// monitor, and the size, only when it covers the primary monitor in both
// directions, grows or shrinks by the difference between the two monitors'
// sizes. Any maximized size is then held to ptMaxTrackSize.
namespace kovatune::host::app {

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct MaximizeAnswer {
  ScreenPoint max_size;
  ScreenPoint max_position;  // relative to the monitor's top-left corner
  ScreenPoint max_track_size;
};

// The answer for a window maximizing on `monitor` (whole area) whose work area
// is `work`; `primary` is the primary monitor's whole area.
MaximizeAnswer maximize_answer(const ScreenRect& primary, const ScreenRect& monitor,
                               const ScreenRect& work);

// The window manager's side of the rule: where a window with `answer`
// maximized on `monitor` ends up.
ScreenRect maximized_rect(const MaximizeAnswer& answer, const ScreenRect& primary,
                          const ScreenRect& monitor);

}  // namespace kovatune::host::app
