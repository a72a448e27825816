#include "common/report_text.hpp"

#include <vector>

#include "common/text.hpp"

namespace kovatune::text {

void strip_controls_in(Json& value) {
  // A list of pending values rather than recursion: script output may nest
  // as deep as the parser allows.
  std::vector<Json*> pending{&value};
  while (!pending.empty()) {
    Json& v = *pending.back();
    pending.pop_back();
    if (v.is_string()) {
      auto& s = v.get_ref<std::string&>();
      if (has_controls(s)) s = strip_controls(s);
    } else if (v.is_structured()) {
      for (auto& child : v) pending.push_back(&child);
    }
  }
}

}  // namespace kovatune::text
