#include "probes/sys_info/sys_info.hpp"

namespace kovatune::probes {
Json sys_info() { return Json::object(); }
}  // namespace kovatune::probes
