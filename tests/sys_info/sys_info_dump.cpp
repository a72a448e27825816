// Prints this machine's sys_info answer, for the live comparison suite.
#include <cstdio>

#include "probes/sys_info/sys_info.hpp"

int main() {
  std::puts(kovatune::to_wire(kovatune::probes::sys_info()).c_str());
  return 0;
}
