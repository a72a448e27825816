// Launcher lists on disk can hold any bytes. Reading their records never
// fails hard; the repaired text is valid UTF-8 that repairs to itself; and the
// read is whole exactly when the strict reader accepts the prepared text
// within the nesting limit, in which case every record of the document (and
// no other) is delivered, in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check.hpp"
#include "common/json.hpp"
#include "common/json_records.hpp"
#include "common/text.hpp"

namespace {

using kovatune::json_records::kMaxDepth;
using Ordered = nlohmann::ordered_json;

std::size_t depth(const Ordered& v) {
  if (!v.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const auto& child : v) deepest = std::max(deepest, depth(child));
  return deepest + 1;
}

// A root object whose keys all differ keeps every member in a document
// reader, so its records can be compared one for one.
bool has_repeated_root_keys(const std::string& text, const Ordered& doc) {
  struct Counter : nlohmann::json_sax<Ordered> {
    std::size_t level = 0, keys = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++level, true; }
    bool key(string_t&) override { return keys += level == 1, true; }
    bool end_object() override { return --level, true; }
    bool start_array(std::size_t) override { return ++level, true; }
    bool end_array() override { return --level, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
      return false;
    }
  } counter;
  Ordered::sax_parse(text, &counter);
  return counter.keys != doc.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string repaired = kovatune::json_records::repair_json_text(text);
  FUZZ_CHECK(kovatune::text::is_valid_utf8(repaired));
  FUZZ_CHECK(kovatune::json_records::repair_json_text(repaired) == repaired);

  std::vector<std::pair<std::string, bool>> got;
  const bool whole = kovatune::json_records::for_each_record(
      text, {.list_member = "", .members = {"title", "is_dlc"}},
      [&](const kovatune::json_records::Record& r) {
        FUZZ_CHECK(kovatune::text::is_valid_utf8(r.text("title")));
        got.emplace_back(r.text("title"), r.is_true("is_dlc"));
      });

  // The reader also turns non-finite numbers into null and cuts very long
  // strings before reading; the strict reader gets the same text.
  const std::string prepared = kovatune::json_records::prepare_json_text(text);
  const Ordered doc = Ordered::parse(prepared, nullptr, false);
  const bool accepted = !doc.is_discarded() && depth(doc) <= kMaxDepth;
  FUZZ_CHECK(whole == accepted);
  if (!accepted || !doc.is_object() || has_repeated_root_keys(prepared, doc)) return 0;
  std::vector<std::pair<std::string, bool>> want;
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_object()) continue;
    const auto title = value.find("title");
    const auto dlc = value.find("is_dlc");
    want.emplace_back(title != value.end() && title->is_string() ? title->get<std::string>() : "",
                      dlc != value.end() && dlc->is_boolean() && dlc->get<bool>());
  }
  FUZZ_CHECK(got == want);
  return 0;
}
