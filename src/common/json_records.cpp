#include "common/json_records.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/json.hpp"
#include "common/text.hpp"

namespace kovatune::json_records {
namespace {

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
long escape_at(std::string_view s, std::size_t at) {
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const int h = text::hex_value(s[at + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Two things launcher files hold that would end the read of every later
// record, both rewritten outside the document reader: values JSON has no
// spelling for that writers emit all the same (Python's json.dump writes NaN
// and Infinity; a number may overflow a double) become null, and a string
// longer than kMaxString is cut there, so a name of many megabytes costs no
// copy of itself. nullopt when the text needs neither.
constexpr std::size_t kMaxString = 64u << 10;

std::optional<std::string> tidy_values(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // text before this is in `out`
  auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
    out.append(text.substr(copied, from - copied));
    out += with;
    copied = to;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // A string: escapes are whole units, "\uXXXX" included, so a cut never
      // leaves a dangling backslash or half an escape.
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '"' && j - i - 1 < kMaxString) {
        j += text[j] != '\\' ? 1 : (j + 1 < text.size() && text[j + 1] == 'u') ? 6 : 2;
      }
      if (j < text.size() && text[j] != '"') {
        std::size_t end = j;
        while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        replace(std::min(j, text.size()), std::min(end, text.size()), "");
        j = end;
      }
      i = std::min(j, text.size());
      continue;
    }
    if (c != 'N' && c != 'I' && c != '-' && (c < '0' || c > '9')) continue;
    const std::string_view rest = text.substr(i);
    std::size_t end = i;
    for (std::string_view word : {"NaN", "Infinity", "-Infinity"}) {
      if (rest.starts_with(word)) end = i + word.size();
    }
    if (end == i && (c == '-' || (c >= '0' && c <= '9'))) {
      while (end < text.size() && is_number_char(text[end])) ++end;
      const std::string_view number = text.substr(i, end - i);
      // Only an exponent or more digits than a double spans can overflow; a
      // number longer than any double's spelling is not converted at all.
      const bool may_overflow =
          number.find_first_of("eE") != std::string_view::npos || number.size() > 309;
      if (!may_overflow || (number.size() <= 400 &&
                            std::isfinite(std::strtod(std::string(number).c_str(), nullptr)))) {
        i = end - 1;
        continue;
      }
    }
    if (end == i) continue;
    replace(i, end, "null");
    i = end - 1;
  }
  if (copied == 0) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

bool is_high(long v) { return v >= 0xD800 && v <= 0xDBFF; }
bool is_low(long v) { return v >= 0xDC00 && v <= 0xDFFF; }

// SAX events reduced to the records of one Shape. Depth 1 is the root
// container.
class RecordReader final : public nlohmann::json_sax<Json> {
 public:
  RecordReader(const Shape& shape, const std::function<void(const Record&)>& each)
      : shape_(shape), each_(each), record_depth_(shape.list_member.empty() ? 2 : 3) {}

  bool null() override { return scalar(); }
  bool boolean(bool value) override {
    if (wanted()) record_.set_flag(key_, value);
    return scalar();
  }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t& value) override {
    if (wanted()) record_.set_text(key_, std::move(value));
    return scalar();
  }
  bool binary(binary_t&) override { return scalar(); }

  bool start_object(std::size_t) override {
    const bool record =
        root_is_object_ && depth_ + 1 == record_depth_ && (shape_.list_member.empty() || in_list_);
    if (!enter()) return false;
    if (depth_ == 1) root_is_object_ = true;
    if (record) {
      in_record_ = true;
      record_.clear();
    }
    return true;
  }
  bool key(string_t& value) override {
    if (depth_ == 1) list_next_ = !shape_.list_member.empty() && value == shape_.list_member;
    if (in_record_ && depth_ == record_depth_) key_ = std::move(value);
    return true;
  }
  bool end_object() override {
    if (in_record_ && depth_ == record_depth_) {
      in_record_ = false;
      each_(record_);
    }
    return leave();
  }
  bool start_array(std::size_t) override {
    const bool opens_list = depth_ == 1 && list_next_;
    if (!enter()) return false;
    in_list_ = in_list_ || opens_list;
    return true;
  }
  bool end_array() override {
    if (depth_ == 2) in_list_ = false;
    return leave();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool wanted() const {
    return in_record_ && depth_ == record_depth_ &&
           std::find(shape_.members.begin(), shape_.members.end(), key_) != shape_.members.end();
  }
  bool scalar() {
    if (depth_ == 1) list_next_ = false;
    if (depth_ == record_depth_) key_.clear();
    return true;
  }
  // A value that opens a container ends the root member it belongs to.
  bool enter() {
    if (depth_ == 1) list_next_ = false;
    return ++depth_ <= kMaxDepth;
  }
  bool leave() {
    --depth_;
    if (depth_ == record_depth_) key_.clear();
    return true;
  }

  const Shape& shape_;
  const std::function<void(const Record&)>& each_;
  const std::size_t record_depth_;
  std::size_t depth_ = 0;
  bool root_is_object_ = false;
  bool list_next_ = false;
  bool in_list_ = false;
  bool in_record_ = false;
  std::string key_;
  Record record_;
};

}  // namespace

std::string_view Record::text(std::string_view member) const {
  for (const auto& [k, v] : texts_)
    if (k == member) return v;
  return {};
}

bool Record::is_true(std::string_view member) const {
  for (const auto& [k, v] : flags_)
    if (k == member) return v;
  return false;
}

// A repeated member keeps its last value, as a document reader would.
void Record::set_text(std::string_view member, std::string value) {
  for (auto& [k, v] : texts_) {
    if (k == member) {
      v = std::move(value);
      return;
    }
  }
  flags_.erase(std::remove_if(flags_.begin(), flags_.end(),
                              [&](const auto& f) { return f.first == member; }),
               flags_.end());
  texts_.emplace_back(member, std::move(value));
}

void Record::set_flag(std::string_view member, bool value) {
  texts_.erase(std::remove_if(texts_.begin(), texts_.end(),
                              [&](const auto& t) { return t.first == member; }),
               texts_.end());
  for (auto& [k, v] : flags_) {
    if (k == member) {
      v = value;
      return;
    }
  }
  flags_.emplace_back(member, value);
}

void Record::clear() {
  texts_.clear();
  flags_.clear();
}

std::string repair_json_text(std::string text) {
  if (!text::is_valid_utf8(text)) text = text::sanitize_utf8(text);
  // Escapes are rewritten in place: "\uD83D" and "\uFFFD" have the same
  // length. Only string contents can hold a backslash in a valid document.
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      in_string = !in_string;
      continue;
    }
    if (!in_string || c != '\\') continue;
    const long unit = escape_at(text, i);
    if (unit < 0) {
      ++i;  // a two-character escape such as \" or \\, or a bad one
      continue;
    }
    if (is_high(unit) && is_low(escape_at(text, i + 6))) {
      i += 11;
      continue;
    }
    if (is_high(unit) || is_low(unit)) text.replace(i + 2, 4, "FFFD");
    i += 5;
  }
  return text;
}

bool for_each_record(std::string text, const Shape& shape,
                     const std::function<void(const Record&)>& each) {
  RecordReader reader(shape, each);
  text = prepare_json_text(std::move(text));
  return Json::sax_parse(text, &reader);
}

std::string prepare_json_text(std::string text) {
  if (auto tidy = tidy_values(text)) text = std::move(*tidy);
  return repair_json_text(std::move(text));
}

}  // namespace kovatune::json_records
