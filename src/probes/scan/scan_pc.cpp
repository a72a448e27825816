#include "probes/scan/scan_pc.hpp"

namespace kovatune::probes {
Json scan_pc() { return nullptr; }
}  // namespace kovatune::probes
