#include "host/app/windows/maximize_rule.hpp"

#include <algorithm>

namespace kovatune::host::app {

MaximizeAnswer maximize_answer(const ScreenRect& primary, const ScreenRect& monitor,
                               const ScreenRect& work) {
  MaximizeAnswer answer;
  answer.max_position = {work.left - monitor.left, work.top - monitor.top};
  const bool covers_monitor = work.width() >= monitor.width() && work.height() >= monitor.height();
  if (covers_monitor) {
    // No taskbar takes room (none here, or it hides itself): a size that
    // covers the primary monitor is adjusted, so it is given before the
    // adjustment.
    answer.max_size = {work.width() - (monitor.width() - primary.width()),
                       work.height() - (monitor.height() - primary.height())};
  } else {
    // Used as given when it leaves part of the primary monitor uncovered;
    // otherwise it is adjusted upwards (this monitor is the larger one) and
    // the tracking limit below brings it back to the work area.
    answer.max_size = {work.width(), work.height()};
  }
  answer.max_track_size = {work.width(), work.height()};
  return answer;
}

ScreenRect maximized_rect(const MaximizeAnswer& answer, const ScreenRect& primary,
                          const ScreenRect& monitor) {
  ScreenPoint size = answer.max_size;
  if (size.x >= primary.width() && size.y >= primary.height()) {
    size.x += monitor.width() - primary.width();
    size.y += monitor.height() - primary.height();
  }
  size.x = std::min(size.x, answer.max_track_size.x);
  size.y = std::min(size.y, answer.max_track_size.y);
  const int left = monitor.left + answer.max_position.x;
  const int top = monitor.top + answer.max_position.y;
  return {left, top, left + size.x, top + size.y};
}

}  // namespace kovatune::host::app
