#pragma once
#include "../support/fixture_tree.hpp"

namespace kovatune::probes::live_test {
using FixtureTree = kovatune::testing::FixtureTree;
}  // namespace kovatune::probes::live_test
