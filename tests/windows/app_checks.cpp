// The app executable's resources as Windows reads them (version block, icon
// group 32512, manifest) and the Brotli decoding of embedded assets.
// Argument: the path of kovatune-identificador.exe.
#include <array>
#include <string>
#include <vector>

#include "check.hpp"
#include "host/app/assets/asset_server.hpp"

namespace {
using namespace kovatune;
using namespace kovatune::wine_checks;

// Owns the executable mapped only as a data file and image resource, so its resources are read
// without running its code; copying is deleted so FreeLibrary runs once per load.
class Module {
 public:
  // A failed load leaves handle_ null, and callers test get() before use.
  explicit Module(const std::wstring& path)
      : handle_(LoadLibraryExW(path.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~Module() {
    if (handle_ != nullptr) FreeLibrary(handle_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  HMODULE get() const { return handle_; }

 private:
  HMODULE handle_;
};

// Returns a view into the loaded module's resource memory, valid only while the module stays
// loaded. A missing or unlockable resource gives an empty view.
std::string_view resource(HMODULE module, const wchar_t* type, const wchar_t* name) {
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const char*>(LockResource(loaded));
  return data == nullptr ? std::string_view() : std::string_view(data, SizeofResource(module, found));
}

// Reads the version resource through the file-version API from the path itself, so it does not
// depend on Module and runs before Module is created.
void version_block(Checks& checks, const std::wstring& exe) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  checks.expect(size > 0, "version block present");
  if (size == 0) return;
  std::vector<unsigned char> block(size);
  GetFileVersionInfoW(exe.c_str(), 0, size, block.data());
  const std::array<std::pair<const wchar_t*, std::string>, 5> table = {{
      {L"CompanyName", "kovatune"},
      {L"FileDescription", "Kovatune Identificador"},
      {L"ProductName", "Kovatune Identificador"},
      {L"FileVersion", "2.0.0"},
      {L"ProductVersion", "2.0.0"},
  }};
  for (const auto& [name, want] : table) {
    void* value = nullptr;
    UINT length = 0;
    // Only the string table under this one language and code page key is queried; values stored
    // under another key report "(none)".
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    const bool ok = VerQueryValueW(block.data(), query.c_str(), &value, &length) && value != nullptr;
    const std::string got = ok ? utf8(static_cast<const wchar_t*>(value)) : "(none)";
    checks.expect(got == want, "VerQueryValueW " + utf8(name), got);
  }
  void* fixed = nullptr;
  UINT length = 0;
  VerQueryValueW(block.data(), L"\\", &fixed, &length);
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  checks.expect(info != nullptr && info->dwFileVersionMS == 0x00020000 && info->dwFileVersionLS == 0,
                "fixed file version 2.0.0.0");
}

// Parses the icon group bytes to check the image list, then asks the loader for the icon at the
// default, system large-icon and 256-pixel sizes.
void icon_group(Checks& checks, HMODULE module) {
  // RT_GROUP_ICON: 6-byte header, then 14-byte entries.
  const auto group = resource(module, MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(32512));
  checks.expect(group.size() >= 6, "icon group 32512 present");
  if (group.size() < 6) return;
  // Little-endian 16-bit read at a byte offset; the image count sits at offset 4 of the header.
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(group[at]) |
                                 (static_cast<unsigned char>(group[at + 1]) << 8));
  };
  const unsigned count = u16(4);
  checks.expect(count == 7, "seven images", std::to_string(count));
  std::string sizes;
  bool all_32_bit = true;
  // Stops at the last entry that fits in the resource, so a truncated group is never read past its
  // end even if count claims more.
  for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
    const std::size_t entry = 6 + 14 * i;
    // Width is one byte where 0 stands for 256; the bit count sits at offset 6 of each entry.
    const unsigned width = static_cast<unsigned char>(group[entry]);
    sizes += std::to_string(width == 0 ? 256 : width) + " ";
    all_32_bit = all_32_bit && u16(entry + 6) == 32;
  }
  checks.expect(sizes == "16 24 32 48 64 128 256 ", "sizes 16 to 256", sizes);
  checks.expect(all_32_bit, "32-bit images");

  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(32512));
  checks.expect(icon != nullptr, "LoadIconW(32512)");
  if (icon != nullptr) DestroyIcon(icon);
  int side = GetSystemMetrics(SM_CXICON);
  // A metric below 1 falls back to 32 pixels so LoadImageW still gets a usable size.
  if (side < 1) side = 32;
  HANDLE large = LoadImageW(module, MAKEINTRESOURCEW(32512), IMAGE_ICON, side, side, 0);
  checks.expect(large != nullptr, "LoadImageW at the large-icon size");
  if (large != nullptr) DestroyIcon(static_cast<HICON>(large));
  HANDLE biggest = LoadImageW(module, MAKEINTRESOURCEW(32512), IMAGE_ICON, 256, 256, 0);
  checks.expect(biggest != nullptr, "LoadImageW at 256 px");
  if (biggest != nullptr) DestroyIcon(static_cast<HICON>(biggest));
}

// Reads manifest resource 1 of type 24 (RT_MANIFEST). When it is missing, the error code and the
// module's resource types are logged, and the later checks still run and fail on the empty text.
void manifest(Checks& checks, HMODULE module) {
  const std::string text{resource(module, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1))};
  if (!checks.expect(!text.empty(), "manifest present", std::to_string(GetLastError()))) {
    std::string types;
    // The callback receives the string through the LONG_PTR parameter. It writes integer types as
    // decimal and named ones as UTF-8, and returns TRUE to keep enumerating.
    EnumResourceTypesW(
        module,
        [](HMODULE, LPWSTR type, LONG_PTR list) -> BOOL {
          auto& out = *reinterpret_cast<std::string*>(list);
          out += IS_INTRESOURCE(type) ? std::to_string(reinterpret_cast<ULONG_PTR>(type))
                                      : utf8(type);
          out += " ";
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&types));
    checks.note("resource types: " + types);
  }
  checks.expect(text.find("Microsoft.Windows.Common-Controls") != std::string::npos &&
                    text.find("version=\"6.0.0.0\"") != std::string::npos,
                "depends on Common Controls 6.0.0.0");
  std::size_t dependencies = 0;
  // Restarting the search one past each match counts every dependentAssembly element, so exactly
  // one dependency is required.
  for (auto at = text.find("<dependentAssembly"); at != std::string::npos;
       at = text.find("<dependentAssembly", at + 1)) {
    ++dependencies;
  }
  checks.expect(dependencies == 1, "and on nothing else");
  checks.expect(text.find("requireAdministrator") == std::string::npos &&
                    text.find("highestAvailable") == std::string::npos,
                "no elevation");
  checks.expect(text.find("dpiAware") == std::string::npos &&
                    text.find("dpiAwareness") == std::string::npos,
                "no DPI awareness");
}

// Decodes a stored Brotli page through the asset table with 39 as its recorded decoded length, and
// expects an unknown path to be answered with index.html.
void brotli_assets(Checks& checks) {
  // "<!doctype html><title>Kovatune</title>\n", Brotli quality 11.
  static constexpr unsigned char kPage[] = {
      0xa1, 0x30, 0x01, 0xc0, 0xef, 0x48, 0x9d, 0xfa, 0xdc, 0xf1, 0x72, 0xe9, 0xcd, 0xae, 0xdc, 0xe8,
      0x32, 0xac, 0xac, 0x2e, 0x0b, 0xf9, 0x45, 0x98, 0xc4, 0x40, 0x05, 0x4e, 0x8e, 0xa2, 0x5d, 0x07};
  const std::string_view stored(reinterpret_cast<const char*>(kPage), sizeof kPage);
  const std::array<host::assets::EmbeddedAsset, 1> table = {{{"index.html", stored, 39}}};
  const auto served = host::assets::serve(table, "/anything/else");
  checks.expect(served.has_value() && served->body == "<!doctype html><title>Kovatune</title>\n" &&
                    served->mime == "text/html",
                "Brotli-stored page decodes and is served as text/html");
  // The same bytes with a recorded size one too large must make decompress return nothing.
  const std::array<host::assets::EmbeddedAsset, 1> wrong = {{{"index.html", stored, 40}}};
  checks.expect(!host::assets::decompress(wrong[0]).has_value(), "a wrong recorded size is refused");
}

}  // namespace

// Icon and manifest checks run only when the module loaded; the Brotli check needs no executable,
// and finish turns any failure into exit code 1.
int wmain(int argc, wchar_t** argv) {
  Checks checks("app");
  if (argc < 2) {
    checks.expect(false, "usage: kovatune-app-checks <kovatune-identificador.exe>");
    return checks.finish();
  }
  const std::wstring exe = argv[1];
  version_block(checks, exe);
  const Module module(exe);
  checks.expect(module.get() != nullptr, "the app loads as a resource module");
  if (module.get() != nullptr) {
    icon_group(checks, module.get());
    manifest(checks, module.get());
  }
  brotli_assets(checks);
  return checks.finish();
}
