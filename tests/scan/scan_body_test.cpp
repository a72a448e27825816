/*
 * Checks how scan_pc_body shapes whatever its collector callback returns. An object keeps all its
 * other members, and its checks member always ends up a list: missing or null becomes an empty
 * list, a single value is wrapped, and a list stays as it is. A list, string, number or null
 * result answers null, and so does a callback that throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "probes/scan/scan_pc.hpp"

namespace kovatune::probes {
namespace {

struct BodyCase {
  const char* name;
  Json collected;
  Json answer;
};

TEST(ScanPcBody, ObjectsGetAListOfChecksAndEverythingElseIsNull) {
  const Json check = {{"cat", "boot"}, {"ok", true}};
  const BodyCase cases[] = {
      {"object without checks", {{"procs", 90}}, {{"procs", 90}, {"checks", Json::array()}}},
      {"checks null", {{"checks", nullptr}}, {{"checks", Json::array()}}},
      {"single check object", {{"checks", check}}, {{"checks", Json::array({check})}}},
      {"list of checks unchanged, other members untouched",
       {{"checks", Json::array({check, check})}, {"tempMB", 2.5}, {"extra", "x"}},
       {{"checks", Json::array({check, check})}, {"tempMB", 2.5}, {"extra", "x"}}},
      {"checks a string", {{"checks", "x"}}, {{"checks", Json::array({"x"})}}},
      {"list result", Json::array({check}), nullptr},
      {"string result", "report", nullptr},
      {"number result", 7, nullptr},
      {"runner null", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scan_pc_body([&] { return c.collected; }), c.answer) << c.name;
  }
}

TEST(ScanPcBody, ThrowingCollectorAnswersNull) {
  EXPECT_EQ(scan_pc_body([]() -> Json { throw std::runtime_error("boom"); }), Json(nullptr));
}

}  // namespace
}  // namespace kovatune::probes
