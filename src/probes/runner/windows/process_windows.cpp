/*
 * Starts child processes on Windows with CreateProcessW. capture_stdout creates inheritable pipes
 * and a NUL input, restricts inheritance to exactly those three handles, and starts the child
 * suspended. It places the child in a kill-on-close job before resuming it, then drains both pipes
 * on two reader threads until a shared deadline. start_detached starts a child with no inherited
 * handles and lets it go, and find_program looks for "<name>.exe" in the own, system and Windows
 * folders and then PATH. UniqueHandle owns each handle, and strings are converted between UTF-8
 * and UTF-16 only at the API boundary.
 */
#include <windows.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "probes/runner/command_line.hpp"
#include "probes/runner/process.hpp"
#include "probes/runner/program_search.hpp"

namespace kovatune::probes::process {
namespace {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  // CreateFileW signals failure with INVALID_HANDLE_VALUE and other calls with null; normalizing
  // both to null lets one bool test cover both.
  explicit UniqueHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return h_; }
  // Closes any handle already held before giving its address to an API that writes a new one.
  HANDLE* out() {
    reset();
    return &h_;
  }
  explicit operator bool() const { return h_ != nullptr; }
  void reset() {
    if (h_) ::CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
  return utf8;
}

// FormatMessageW allocates the buffer, which LocalFree releases. Trailing CR, LF and spaces are
// trimmed, and the result reads "<message> (os error N)".
std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) ::LocalFree(buffer);
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) message = L"Unknown error";
  return narrow(message) + " (os error " + std::to_string(code) + ")";
}

// The command line names the program as it was asked for ("powershell"),
// not the folder it was found in.
std::wstring command_line_for(const std::filesystem::path& program,
                              std::span<const std::string> args) {
  // Example: a full path ending in powershell.exe gives "powershell" as argv[0]. The real path
  // goes separately as the application name.
  return widen(windows_command_line(narrow(program.stem().wstring()), args));
}

// CreateProcessW takes at most 32,767 characters with the terminating NUL.
// Some implementations cut a longer line silently instead of failing, which
// would run a truncated script, so the limit is enforced here.
constexpr std::size_t kMaxCommandLine = 32767;
// Example: 32,766 characters plus the NUL make 32,767 and fit; 32,767 characters do not.
bool fits(const std::wstring& command_line) { return command_line.size() + 1 <= kMaxCommandLine; }

// Only the three given handles reach the child: with several scripts running
// at once, a child that inherited another run's pipe would keep that pipe
// open and hold its reader back.
class InheritList {
 public:
  // The first call only reports the size needed, and the second initializes the list in storage_.
  // handles_ is a member because the attribute list refers to the array, which must stay valid
  // until the list is deleted.
  explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    ok_ = ::InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
          ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                      handles_.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~InheritList() {
    if (list_) ::DeleteProcThreadAttributeList(list_);
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  bool ok() const { return ok_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ok_ = false;
};

// Collects what one pipe delivers until every writer has closed it.
class PipeReader {
 public:
  // thread_ is declared last, so it is constructed after the fields that run uses.
  PipeReader(HANDLE pipe, bool keep) : pipe_(pipe), keep_(keep), thread_([this] { run(); }) {}
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // Answers whether the reader finished by the deadline; a timeout leaves the thread running.
  bool wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return done_cv_.wait_until(lock, deadline, [this] { return done_; });
  }
  // Joining first guarantees that data_ is complete. After a kill, the writers are gone, so the
  // read fails and the join returns.
  std::string take() {
    if (thread_.joinable()) thread_.join();
    return std::move(data_);
  }

 private:
  // Reads until ReadFile fails (a broken pipe once every writer has closed) or returns 0 bytes.
  // With keep_ false, the data is still drained, so a child writing to stderr never blocks on a
  // full pipe.
  void run() {
    std::vector<char> chunk(64 * 1024);
    DWORD got = 0;
    while (::ReadFile(pipe_, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) &&
           got > 0) {
      if (keep_) data_.append(chunk.data(), got);
    }
    std::lock_guard lock(mutex_);
    done_ = true;
    done_cv_.notify_all();
  }

  HANDLE pipe_;
  bool keep_;
  std::string data_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;  // last: starts after the members it uses
};

// GetModuleFileNameW returns the full buffer size when it truncates, so the buffer doubles, for
// example 260, then 520, until n is smaller.
std::filesystem::path own_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A return above MAX_PATH is the size the folder would need. That folder, like a failed call,
// becomes an empty path, which search_folders drops.
std::filesystem::path folder_from(UINT (*get)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1];
  const UINT n = get(buffer, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace

std::optional<std::string> capture_stdout(const std::filesystem::path& program,
                                          std::span<const std::string> args,
                                          std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // Every handle is created inheritable; the read ends are made non-inheritable right after, so
  // only this process holds them.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle out_read, out_write, err_read, err_write;
  if (!::CreatePipe(out_read.out(), out_write.out(), &inheritable, 0) ||
      !::CreatePipe(err_read.out(), err_write.out(), &inheritable, 0) ||
      !::SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0) ||
      !::SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0)) {
    return std::nullopt;
  }
  UniqueHandle null_in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!null_in) return std::nullopt;

  // The child inherits exactly these three handles, even though bInheritHandles is TRUE below.
  InheritList inherit({null_in.get(), out_write.get(), err_write.get()});
  if (!inherit.ok()) return std::nullopt;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_in.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  startup.lpAttributeList = inherit.get();

  // The length is checked before any job or process exists, so a line that is too long costs
  // nothing to reject.
  std::wstring command_line = command_line_for(program, args);
  if (!fits(command_line)) return std::nullopt;

  // A job lets an expired bound take down whatever the script started too,
  // and kill-on-close takes the tree down with this process if it dies.
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return std::nullopt;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Closing the job when this function returns ends every process still in it, including ones the
  // script left running after a normal exit.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits))) {
    return std::nullopt;
  }

  // The child starts suspended and joins the job before its first
  // instruction: a child already running could start a program in between,
  // and that program would sit outside the job and outlive the bound.
  const std::wstring application = program.wstring();
  PROCESS_INFORMATION info{};
  // The full path is passed as the application name, so CreateProcessW does its own search on
  // neither the command line nor the current directory. CREATE_NO_WINDOW keeps the console hidden.
  if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        nullptr, &startup.StartupInfo, &info)) {
    return std::nullopt;
  }
  // Taken into ownership at once, so every later return closes both handles.
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  // Fails where nested jobs do not exist (Windows 7, when this process is
  // already in a job). The child never ran a single instruction, so ending it
  // is a clean "could not start".
  if (!::AssignProcessToJobObject(job.get(), process.get())) {
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
    return std::nullopt;
  }
  // If terminating the job fails, only the process itself is ended. The wait makes sure the
  // writers are gone before the readers are joined.
  const auto kill_all = [&] {
    if (!::TerminateJobObject(job.get(), 1)) ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
  };
  // ResumeThread reports failure as (DWORD)-1.
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    kill_all();
    return std::nullopt;
  }
  // The thread handle is no longer needed once the child runs.
  thread.reset();
  // The child's copies are the only writers left once ours are closed.
  out_write.reset();
  err_write.reset();
  // The parent's copy of the NUL input is released as well.
  null_in.reset();

  PipeReader out(out_read.get(), /*keep=*/true);
  PipeReader err(err_read.get(), /*keep=*/false);
  // Both readers share one deadline. If out misses it, err is not waited for.
  const bool drained = out.wait_until(deadline) && err.wait_until(deadline);
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // With no time left, the wait becomes an immediate check of whether the process has already
  // exited.
  const DWORD wait_ms = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
  // The pipes can close before the process ends, so its exit still has to be awaited within the
  // bound.
  if (!drained || ::WaitForSingleObject(process.get(), wait_ms) != WAIT_OBJECT_0) {
    kill_all();
    // Joins both readers, which the kill has unblocked.
    out.take();
    err.take();
    return std::nullopt;
  }
  DWORD exit_code = 0;
  // Only the query must succeed; the exit code itself does not affect the result.
  if (!::GetExitCodeProcess(process.get(), &exit_code)) return std::nullopt;
  err.take();
  return out.take();
}

// No handles are inherited and no wait is made. Both handles are closed right away, and Windows
// needs no reaping. An overlong line is reported as ERROR_FILENAME_EXCED_RANGE in the same message
// format as other failures.
std::optional<std::string> start_detached(const std::filesystem::path& program,
                                          std::span<const std::string> args) {
  std::wstring command_line = command_line_for(program, args);
  if (!fits(command_line)) return system_error_text(ERROR_FILENAME_EXCED_RANGE);
  const std::wstring application = program.wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    return system_error_text(::GetLastError());
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return std::nullopt;
}

std::optional<std::filesystem::path> find_program(std::string_view bare_name) {
  const std::vector<std::filesystem::path> system{folder_from(&::GetSystemDirectoryW),
                                                  folder_from(&::GetWindowsDirectoryW)};
  std::wstring path_value;
  if (const DWORD n = ::GetEnvironmentVariableW(L"PATH", nullptr, 0); n > 0) {
    path_value.resize(n);
    // The sizing call counts the NUL, and the copying call returns the length without it. Example:
    // a 100-character PATH gives n = 101 and got = 100. If PATH grew between the calls, got >= n
    // and PATH is treated as empty.
    const DWORD got = ::GetEnvironmentVariableW(L"PATH", path_value.data(), n);
    path_value.resize(got < n ? got : 0);
  }
  const auto folders = search_folders(own_folder(), system, path_value, L';');
  return find_in_folders(
      folders, std::string(bare_name) + ".exe", [](const std::filesystem::path& candidate) {
        const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
        // Any existing entry that is not a directory counts as usable.
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
      });
}

}  // namespace kovatune::probes::process
