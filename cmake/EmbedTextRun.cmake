file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR byte_count "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
string(REGEX REPLACE "(([^,]*,){24})" "\\1\n" body "${body}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.
#include <string_view>
namespace kovatune::embedded {
namespace {
constexpr char data[] = {${body}'\\0'};
}
extern const std::string_view ${SYMBOL};
const std::string_view ${SYMBOL}{data, ${byte_count}};
}  // namespace kovatune::embedded
")
