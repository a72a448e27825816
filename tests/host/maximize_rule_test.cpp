/*
 * For each multi-monitor layout, maximize_answer is built from the primary monitor, the target
 * monitor and its work area. Feeding that answer to maximized_rect must give back exactly the work
 * area. The layouts cover each taskbar edge, auto-hidden taskbars (work area equal to the
 * monitor), negative coordinates, portrait monitors and mixed scaling. A second test shows the
 * size overflow that a naive answer built from the work area's size gives.
 */
#include "host/app/windows/maximize_rule.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace kovatune::host::app {

// Lets gtest print a ScreenRect in failure messages. It is declared in ScreenRect's namespace so
// that lookup through the argument's type finds it.
std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
  return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ") "
             << r.width() << "x" << r.height();
}

namespace {

struct Layout {
  const char* name;
  ScreenRect primary;  // whole area
  ScreenRect monitor;  // whole area of the monitor the window maximizes on
  ScreenRect work;     // its work area
};

// Physical pixels; the taskbar is 40 px at 100 %, 60 at 150 %, 80 at 200 %.
constexpr ScreenRect kLaptop{0, 0, 1366, 768};
constexpr ScreenRect kFullHd{0, 0, 1920, 1080};
// Rects are {left, top, right, bottom}. For example, {1366, 0, 3286, 1080} with work {1366, 0,
// 3286, 1040} is a 1920x1080 monitor to the right of the 1366x768 laptop, with a 40 px taskbar at
// its bottom.
const Layout kLayouts[] = {
    {"one monitor, taskbar at the bottom", kFullHd, kFullHd, {0, 0, 1920, 1040}},
    {"one monitor, auto-hidden taskbar", kFullHd, kFullHd, kFullHd},
    {"laptop primary, larger monitor to the right",
     kLaptop,
     {1366, 0, 3286, 1080},
     {1366, 0, 3286, 1040}},
    {"laptop primary, larger monitor at negative coordinates",
     kLaptop,
     {-1920, -312, 0, 768},
     {-1920, -312, 0, 728}},
    {"laptop primary, larger monitor above",
     kLaptop,
     {-277, -1080, 1643, 0},
     {-277, -1080, 1643, -40}},
    {"laptop primary, larger monitor, taskbar on its left",
     kLaptop,
     {1366, 0, 3286, 1080},
     {1426, 0, 3286, 1080}},
    {"laptop primary, larger monitor, taskbar on its top",
     kLaptop,
     {1366, 0, 3286, 1080},
     {1366, 40, 3286, 1080}},
    {"laptop primary, larger monitor, taskbar on its right",
     kLaptop,
     {1366, 0, 3286, 1080},
     {1366, 0, 3226, 1080}},
    {"laptop primary, larger monitor, auto-hidden taskbar",
     kLaptop,
     {1366, 0, 3286, 1080},
     {1366, 0, 3286, 1080}},
    {"large primary, laptop monitor to the right",
     {0, 0, 2560, 1440},
     {2560, 300, 3926, 1068},
     {2560, 300, 3926, 1028}},
    {"large primary, laptop monitor on the left, auto-hidden",
     {0, 0, 2560, 1440},
     {-1366, 0, 0, 768},
     {-1366, 0, 0, 768}},
    {"primary at 150 %, 4K monitor at 200 %",
     {0, 0, 1920, 1080},
     {1920, 0, 5760, 2160},
     {1920, 0, 5760, 2080}},
    {"4K primary at 200 %, monitor at 150 % on the left",
     {0, 0, 3840, 2160},
     {-1920, 0, 0, 1080},
     {-1920, 0, 0, 1020}},
    {"portrait monitor beside a landscape primary",
     kFullHd,
     {1920, -420, 3000, 1500},
     {1920, -420, 3000, 1460}},
    {"same size monitors, taskbar only on the second",
     kFullHd,
     {1920, 0, 3840, 1080},
     {1920, 0, 3840, 1040}},
    {"same size monitors, auto-hidden on the second",
     kFullHd,
     {1920, 0, 3840, 1080},
     {1920, 0, 3840, 1080}},
};

TEST(MaximizeRule, MaximizedWindowEqualsTheWorkAreaOnEveryLayout) {
  for (const Layout& layout : kLayouts) {
    const MaximizeAnswer answer = maximize_answer(layout.primary, layout.monitor, layout.work);
    // The layout name is streamed so that a failure shows which arrangement broke.
    EXPECT_EQ(maximized_rect(answer, layout.primary, layout.monitor), layout.work) << layout.name;
  }
}

TEST(MaximizeRule, TheWorkAreaSizeAsAnsweredOverflowsALargerSecondMonitor) {
  // The fault the rule exists for: the work area's size given as is grows by
  // the monitors' difference and the window runs off the monitor.
  const ScreenRect monitor{1366, 0, 3286, 1080}, work{1366, 0, 3286, 1040};
  MaximizeAnswer naive;
  // The naive answer takes the work area's size, 1920x1040, and sets max_track_size so large that
  // it never limits.
  naive.max_size = {work.width(), work.height()};
  naive.max_track_size = {100000, 100000};
  // 2474 = 1920 + (1920 - 1366): the work width plus the difference between that monitor's width
  // and the laptop primary's width.
  EXPECT_EQ(maximized_rect(naive, kLaptop, monitor).width(), 2474);
}

}  // namespace
}  // namespace kovatune::host::app
