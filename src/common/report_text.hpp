#pragma once
// Every text a probe reports passes here before it leaves the program, on
// both platforms: names, labels and paths come from files, the registry and
// other programs, and a control or bidi override in them would reach the
// page and the message the user sends.
#include "common/json.hpp"

namespace kovatune::text {

// text::strip_controls applied to every string value inside `value`; object
// keys are the programs' own and are left alone.
void strip_controls_in(Json& value);

}  // namespace kovatune::text
