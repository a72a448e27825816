/*
 * Starts child processes on Linux through posix_spawn, without a shell. capture_stdout connects
 * the child's standard output and error to close-on-exec pipes and drains both in a poll loop
 * bounded by a deadline; it learns of the exit through a pidfd, or through non-consuming waitid
 * checks where no pidfd is available, and reaps with waitpid at the end. The child leads its own
 * process group so that a timeout can kill everything it started. start_detached spawns the child
 * and reaps it on a background thread, and find_program searches the executable's folder and then
 * PATH. UniqueFd, FileActions and SpawnAttributes release their descriptors and spawn objects on
 * every early return.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "probes/runner/process.hpp"
#include "probes/runner/program_search.hpp"

// Each child receives the host's environment unchanged.
extern char** environ;

namespace kovatune::probes::process {
namespace {

// Move-only owner of a descriptor; -1 means empty, and reset closes the descriptor at most once.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// O_CLOEXEC keeps both ends out of any program exec'd later, including children spawned
// concurrently. The child gets its copy only through the dup2 file actions, because dup2 clears
// the flag on the target descriptor.
std::optional<Pipe> make_pipe() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

class FileActions {
 public:
  // ok_ records whether init succeeded, so that destroy runs only on an initialized object.
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  // With own_group, POSIX_SPAWN_SETPGROUP and a pgroup of 0 make the child the leader of a new
  // group whose id equals its pid. kill(-pid) later relies on this.
  explicit SpawnAttributes(bool own_group) {
    ok_ = ::posix_spawnattr_init(&attr_) == 0;
    if (!ok_) return;
    // An ignored SIGPIPE (or a blocked signal) of the host must not leak into
    // the child; everything else is reset by exec anyway.
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (own_group) flags = static_cast<short>(flags | POSIX_SPAWN_SETPGROUP);
    ok_ = ::posix_spawnattr_setsigmask(&attr_, &empty) == 0 &&
          ::posix_spawnattr_setsigdefault(&attr_, &defaults) == 0 &&
          ::posix_spawnattr_setpgroup(&attr_, 0) == 0 &&
          ::posix_spawnattr_setflags(&attr_, flags) == 0;
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
};

// posix_spawn wants char* const argv[]; the strings stay owned here.
int spawn(const std::filesystem::path& program, std::span<const std::string> args,
          FileActions& actions, const SpawnAttributes& attributes, pid_t& pid) {
  // argv[0] is the program path itself. argv points into storage, so storage must stay alive until
  // posix_spawn returns.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program.string());
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  // posix_spawn returns the error number directly and does not rely on errno; 0 means started.
  return ::posix_spawn(&pid, storage.front().c_str(), actions.get(), attributes.get(), argv.data(),
                       environ);
}

// Retries on EINTR. Any other error, such as ECHILD, answers false.
bool reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// A pidfd lets the exit be polled together with the pipes; kernels without
// it fall back to short sleeps once the pipes have closed.
UniqueFd open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  // The syscall returns -1 on failure, which UniqueFd treats as empty, so the caller falls back to
  // waitid checks.
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return UniqueFd();
#endif
}

// WNOWAIT leaves the child waitable so that reap can still collect it. With WNOHANG and no exit
// yet, si_pid stays 0.
bool exited(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

}  // namespace

std::optional<std::string> capture_stdout(const std::filesystem::path& program,
                                          std::span<const std::string> args,
                                          std::chrono::milliseconds bound) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed before the pipes are created and the child is spawned, so setup time
  // counts against the bound.
  const auto deadline = Clock::now() + bound;

  auto out = make_pipe();
  auto err = make_pipe();
  if (!out || !err) return std::nullopt;
  FileActions actions;
  SpawnAttributes attributes(/*own_group=*/true);
  if (!actions.ok() || !attributes.ok()) return std::nullopt;
  auto* fa = actions.get();
  // Standard input comes from /dev/null. closefrom closes every descriptor above 2 in the child,
  // including host descriptors that lack close-on-exec.
  if (::posix_spawn_file_actions_addopen(fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      ::posix_spawn_file_actions_adddup2(fa, out->write.get(), STDOUT_FILENO) != 0 ||
      ::posix_spawn_file_actions_adddup2(fa, err->write.get(), STDERR_FILENO) != 0 ||
      ::posix_spawn_file_actions_addclosefrom_np(fa, STDERR_FILENO + 1) != 0) {
    return std::nullopt;
  }
  pid_t pid = 0;
  if (spawn(program, args, actions, attributes, pid) != 0) return std::nullopt;
  // The parent's write ends must be closed, or reads would never see end of file while the parent
  // itself still held a writer.
  out->write.reset();
  err->write.reset();
  UniqueFd pidfd = open_pidfd(pid);

  std::string collected;
  // One 64 KiB buffer serves both pipes; what arrives from stderr is read and thrown away.
  std::array<char, 64 * 1024> scratch{};
  bool child_done = false;
  bool timed_out = false;
  // The loop continues until both pipes have reached end of file and the exit is known.
  while (out->read.valid() || err->read.valid() || !child_done) {
    // Rounding up keeps a leftover of, for example, 0.4 ms from counting as expired; only zero or
    // less is a timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    const auto watch = [&](const UniqueFd& fd) {
      if (fd.valid()) fds[count++] = pollfd{fd.get(), POLLIN, 0};
    };
    watch(out->read);
    watch(err->read);
    // Once the exit is recorded, the pidfd is dropped from the set, because it would otherwise
    // stay readable and make poll return at once on every round.
    const bool watch_exit = !child_done && pidfd.valid();
    if (watch_exit) watch(pidfd);
    // Reached only when both pipes are closed, the child is not yet done and no pidfd exists, so
    // the exit is checked every millisecond.
    if (count == 0) {
      // Pipes closed, no pidfd: the child is about to exit.
      if (exited(pid)) {
        child_done = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      continue;
    }
    // Each poll is capped at one second. Example: 5000 ms left gives a 1000 ms wait, after which
    // the deadline is checked again.
    const int timeout =
        static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1000));
    const int ready = ::poll(fds.data(), count, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      // Any other poll error leaves the loop. A pipe that is still open then leads to the kill
      // below.
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      // A readable pidfd only marks the exit; the status is still collected by reap.
      if (pidfd.valid() && fds[i].fd == pidfd.get()) {
        child_done = true;
        continue;
      }
      const bool is_out = fds[i].fd == out->read.get();
      // Each ready descriptor gets one read per round.
      const ssize_t n = ::read(fds[i].fd, scratch.data(), scratch.size());
      if (n > 0 && is_out) collected.append(scratch.data(), static_cast<std::size_t>(n));
      // End of file or a hard error closes that read end and removes it from the watch set; EINTR
      // and EAGAIN keep it.
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        (is_out ? out->read : err->read).reset();
      }
    }
    // Without a pidfd, the exit is checked as soon as both pipes have closed.
    if (!pidfd.valid() && !out->read.valid() && !err->read.valid() && !child_done) {
      child_done = exited(pid);
    }
  }
  // A pipe still open after the loop means the child or something it started could still write, so
  // the whole tree is killed.
  if (timed_out || (out->read.valid() || err->read.valid())) {
    // Kill the whole group: a grandchild holding the pipes would otherwise
    // keep them open.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    // Reaping after the kill leaves no zombie behind.
    reap(pid);
    return std::nullopt;
  }
  // The exit status is not examined; any normal reap returns what was collected.
  if (!reap(pid)) return std::nullopt;
  return collected;
}

std::optional<std::string> start_detached(const std::filesystem::path& program,
                                          std::span<const std::string> args) {
  FileActions actions;
  // Own group: a terminal's Ctrl+C aimed at the host must not reach the
  // browser it started.
  SpawnAttributes attributes(/*own_group=*/true);
  int error = 0;
  if (!actions.ok() || !attributes.ok()) {
    // Init failures are reported as ENOMEM so that the message still carries a code.
    error = ENOMEM;
  } else {
    // Only descriptors above 2 are closed; the child keeps the host's standard descriptors.
    error = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  }
  pid_t pid = 0;
  if (error == 0) error = spawn(program, args, actions, attributes, pid);
  if (error != 0) {
    // Example: error 2 gives the system text for ENOENT followed by " (os error 2)".
    return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
  }
  try {
    // The detached thread captures the pid by value and waits for it, so the child does not remain
    // a zombie after it exits.
    std::thread([pid] { reap(pid); }).detach();
  } catch (const std::system_error&) {
    // No thread for the reaper: wait here instead; a handler that opens a
    // link returns quickly.
    reap(pid);
  }
  return std::nullopt;
}

// /proc/self/exe gives this executable's folder. If reading it fails, an empty path is passed,
// which search_folders drops. Linux adds no system folders. A candidate counts only if it is a
// regular file that the user may execute, so directories never match.
std::optional<std::filesystem::path> find_program(std::string_view bare_name) {
  std::error_code ec;
  const auto own = std::filesystem::read_symlink("/proc/self/exe", ec);
  const char* path_value = std::getenv("PATH");
  const auto folders = search_folders(ec ? std::filesystem::path() : own.parent_path(), {},
                                      path_value ? path_value : "", ':');
  return find_in_folders(folders, bare_name, [](const std::filesystem::path& candidate) {
    struct stat st {};
    return ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(candidate.c_str(), X_OK) == 0;
  });
}

}  // namespace kovatune::probes::process
