// Prints what a visible top-level window says: its title, then the class and
// text of every window inside it, one "class<TAB>text" line each, in UTF-8
// with line breaks inside a text written as "\n". Argument: the exact title.
// Exits 1 when no visible window has that title.
#include <string>
#include <vector>

#include "../check.hpp"

namespace {
using kovatune::wine_checks::utf8;

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

// WM_GETTEXT rather than GetWindowTextW: across processes the latter gives
// only the text kept by the system, which controls drawing their own (a link
// control) may not have set.
std::wstring text_of(HWND window) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) == 0) {
    return {};
  }
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

std::string one_line(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: kovatune-window-texts TITLE\n");
    return 2;
  }
  Search search{argv[1]};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        if (IsWindowVisible(window) && text_of(window) == s.title) {
          s.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) {
    std::printf("no visible window titled %s\n", utf8(search.title).c_str());
    return 1;
  }
  std::printf("title\t%s\n", utf8(text_of(search.found)).c_str());
  EnumChildWindows(
      search.found,
      [](HWND child, LPARAM) -> BOOL {
        wchar_t name[256] = {};
        GetClassNameW(child, name, 256);
        std::printf("%s\t%s\n", utf8(name).c_str(), one_line(utf8(text_of(child))).c_str());
        return TRUE;
      },
      0);
  std::fflush(stdout);
  return 0;
}
