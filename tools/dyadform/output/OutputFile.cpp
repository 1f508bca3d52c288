#include "output/OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dyadform {

namespace {

// Temporaries still open, for the signal handler. Paths are kept in fixed buffers
// because a handler may call only async-signal-safe functions (unlink, signal, raise).
constexpr int MAX_TEMPORARIES = 4;
char pendingPaths[MAX_TEMPORARIES][4096];
volatile sig_atomic_t pendingUsed[MAX_TEMPORARIES];

void removeTemporariesAndDie(int signal) {
  for (int i = 0; i < MAX_TEMPORARIES; ++i)
    if (pendingUsed[i]) ::unlink(pendingPaths[i]);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    struct sigaction previous;
    if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    action.sa_handler = removeTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

int reserveSlot(const std::string& path) {
  if (path.size() >= sizeof pendingPaths[0]) return -1;
  for (int i = 0; i < MAX_TEMPORARIES; ++i) {
    if (!pendingUsed[i]) {
      std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
      pendingUsed[i] = 1;
      return i;
    }
  }
  return -1;
}

void releaseSlot(int slot) {
  if (slot >= 0) pendingUsed[slot] = 0;
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, std::string& message) {
  target = path;
  if (path == "-") {
    toStdout = true;
    descriptor = STDOUT_FILENO;
    bytes = std::make_unique<DescriptorSink>(descriptor, path);
    return true;
  }
  struct stat existing;
  bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    message = path + ": is a directory; name an output file";
    return false;
  }
  installHandlers();
  std::string pattern = directoryOf(path) + "/." + baseOf(path) + ".XXXXXX";
  std::unique_ptr<char[]> name(new char[pattern.size() + 1]);
  std::memcpy(name.get(), pattern.c_str(), pattern.size() + 1);
  // Blocked while the temporary is made and recorded, so a signal cannot strand it.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  descriptor = ::mkstemp(name.get());
  int saved = errno;
  if (descriptor >= 0) {
    temporary = name.get();
    slot = reserveSlot(temporary);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (descriptor < 0) {
    message = path + ": cannot create a file in " + directoryOf(path) + ": " + std::strerror(saved) +
              "; check that the directory exists and is writable";
    return false;
  }
  mode_t mode;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(descriptor, mode);
  bytes = std::make_unique<DescriptorSink>(descriptor, path);
  return true;
}

bool OutputFile::commit(std::string& message) {
  if (toStdout) return true;
  if (descriptor < 0) {
    message = target + ": the output was not opened";
    return false;
  }
  int fd = descriptor;
  descriptor = -1;
  if (::close(fd) != 0) {
    message = target + ": cannot write: " + std::strerror(errno);
    discard();
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    message = target + ": cannot replace the file: " + std::strerror(errno);
    discard();
    return false;
  }
  releaseSlot(slot);
  slot = -1;
  temporary.clear();
  return true;
}

void OutputFile::discard() {
  if (toStdout) return;
  if (descriptor >= 0) {
    ::close(descriptor);
    descriptor = -1;
  }
  if (!temporary.empty()) {
    ::unlink(temporary.c_str());
    temporary.clear();
  }
  releaseSlot(slot);
  slot = -1;
}

}  // namespace dyadform
