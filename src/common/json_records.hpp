#pragma once
// Reads the records of a launcher's JSON list without building the document:
// the text is streamed, only a few first-level members of each record are
// kept, and one damaged value or an absurd nesting costs that value or the
// rest of the file, never the records already read.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovatune::json_records {

// Containers nested deeper than this end the read: real launcher files nest
// a handful of levels, and a deeper text would only cost memory and time.
inline constexpr std::size_t kMaxDepth = 64;

// The wanted string and boolean members of one record object.
class Record {
 public:
  // The member's text, or "" when it is absent or not a string.
  std::string_view text(std::string_view member) const;
  // True only for a member holding the JSON true.
  bool is_true(std::string_view member) const;

  void set_text(std::string_view member, std::string value);
  void set_flag(std::string_view member, bool value);
  void clear();

 private:
  std::vector<std::pair<std::string, std::string>> texts_;
  std::vector<std::pair<std::string, bool>> flags_;
};

// Where the records are in the document.
struct Shape {
  // "" : the values of the root object's members ({"id": {...}, ...});
  // otherwise the elements of the array held by that root member
  // ({"games": [{...}, ...]}).
  std::string_view list_member;
  // The first-level members of a record that are kept.
  std::initializer_list<std::string_view> members;
};

// Calls `each` for every record object, in document order; records that are
// not objects are passed over. Invalid UTF-8 and lone UTF-16 surrogate
// escapes are read as U+FFFD. Returns false when the text is not one whole
// JSON document within kMaxDepth; the records met before the fault have been
// delivered all the same.
bool for_each_record(std::string text, const Shape& shape,
                     const std::function<void(const Record&)>& each);

// The text with every invalid UTF-8 sequence and every "\u" escape of an
// unpaired surrogate made U+FFFD; anything else is left as it was.
std::string repair_json_text(std::string text);

// The text for_each_record reads: values JSON has no spelling for (NaN,
// Infinity, numbers beyond a double) made null, strings over 64 KiB cut, then
// repaired as repair_json_text does.
std::string prepare_json_text(std::string text);

}  // namespace kovatune::json_records
