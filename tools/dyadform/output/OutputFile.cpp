#include "output/OutputFile.h"

#include "model/MessageText.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace dyadform {

namespace {

// Temporaries still open, for the signal handler. Paths are kept in fixed buffers
// because a handler may call only async-signal-safe functions (unlink, signal, raise).
constexpr int MAX_TEMPORARIES = 4;
char pendingPaths[MAX_TEMPORARIES][PATH_MAX];
volatile sig_atomic_t pendingUsed[MAX_TEMPORARIES];

void removeTemporariesAndDie(int signal) {
  for (int i = 0; i < MAX_TEMPORARIES; ++i)
    if (pendingUsed[i]) ::unlink(pendingPaths[i]);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Every signal whose default action ends the process, but SIGKILL and SIGSTOP, which
// cannot be caught.
constexpr int FATAL_SIGNALS[] = {SIGINT,  SIGTERM,   SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGXCPU,   SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS,
                                 SIGTRAP, SIGSTKFLT, SIGABRT,   SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};

}  // namespace

void removeTemporariesOnFatalSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : FATAL_SIGNALS) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    struct sigaction previous;
    if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    action.sa_handler = removeTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  // Past the file size limit a write then fails with EFBIG and the run says so.
  ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old;
};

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

std::string reason(int error) { return std::strerror(error); }

enum class Kind { ABSENT, REGULAR, IN_PLACE, DESCRIPTOR };

bool classify(const std::string& shown, mode_t mode, Kind& kind, std::string& message) {
  if (S_ISREG(mode)) {
    kind = Kind::REGULAR;
  } else if (S_ISCHR(mode) || S_ISFIFO(mode)) {
    kind = Kind::IN_PLACE;
  } else if (S_ISDIR(mode)) {
    message = shown + ": is a directory; name an output file";
    return false;
  } else {
    message = shown + ": is a " + (S_ISBLK(mode) ? "block device" : "socket") +
              "; name a regular file (a character device such as /dev/null, or a FIFO, is written in place)";
    return false;
  }
  return true;
}

std::string nameTooLong(const std::string& shown, const std::string& path) {
  std::string folder = directoryOf(path);
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  std::string base = baseOf(path);
  if (base.size() <= std::size_t(nameMax)) return shown + ": the path is longer than the system allows";
  return shown + ": the file name is " + std::to_string(base.size()) + " bytes long; " + visible(folder) +
         " allows at most " + std::to_string(nameMax);
}

// The descriptor that /proc/self/fd/N or /dev/fd/N names, or -1.
int namedDescriptor(const std::string& path) {
  for (const char* prefix : {"/proc/self/fd/", "/dev/fd/"}) {
    std::size_t length = std::strlen(prefix);
    if (path.compare(0, length, prefix) != 0 || path.size() == length || path.size() > length + 6) continue;
    int fd = 0;
    for (std::size_t i = length; i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9') return -1;
      fd = fd * 10 + (path[i] - '0');
    }
    return fd;
  }
  return -1;
}

// Follows the links that end `path` to the name they lead to, refusing a link that
// another user planted in a shared sticky folder, and says what is there. A link of
// /proc (/dev/stdout leads to /proc/self/fd/1, which may name a pipe) leads to no name:
// what it reaches is opened through it.
bool resolve(const std::string& path, std::string& resolved, Kind& kind, mode_t& mode, std::string& message) {
  const std::string shown = visible(path);
  resolved = path;
  for (int depth = 0;; ++depth) {
    // /dev/stdout and its kind name a descriptor the command already holds: it is
    // written as it is, whatever it leads to, as for "-".
    if (int fd = namedDescriptor(resolved); fd >= 0 && ::fcntl(fd, F_GETFD) != -1) {
      kind = Kind::DESCRIPTOR;
      mode = mode_t(fd);
      return true;
    }
    struct stat status;
    if (::lstat(resolved.c_str(), &status) != 0) {
      if (errno == ENOENT) {
        kind = Kind::ABSENT;
        return true;
      }
      message = errno == ENAMETOOLONG ? nameTooLong(shown, resolved) : shown + ": cannot write there: " + reason(errno);
      return false;
    }
    if (!S_ISLNK(status.st_mode)) {
      mode = status.st_mode;
      return classify(shown, mode, kind, message);
    }
    if (depth == 40) {
      message = shown + ": cannot write there: " + reason(ELOOP);
      return false;
    }
    const std::string folder = directoryOf(resolved);
    struct stat parent;
    if (::stat(folder.c_str(), &parent) == 0 && (parent.st_mode & S_ISVTX) != 0 && (parent.st_mode & S_IWOTH) != 0 &&
        status.st_uid != ::geteuid() && status.st_uid != parent.st_uid) {
      message = shown + ": is a symbolic link that another user made in " + visible(folder) +
                ", a folder anyone may write to; it is not followed: remove it, or name another file";
      return false;
    }
    std::string link(std::size_t(status.st_size > 0 ? status.st_size : PATH_MAX) + 1, '\0');
    ssize_t length = ::readlink(resolved.c_str(), link.data(), link.size());
    if (length < 0 || std::size_t(length) >= link.size()) {
      message = shown + ": cannot read the symbolic link: " + reason(length < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    link.resize(std::size_t(length));
    std::string next = !link.empty() && link[0] == '/' ? link : folder + "/" + link;
    struct stat reached;
    struct stat named;
    if (::lstat(next.c_str(), &named) != 0 && ::stat(resolved.c_str(), &reached) == 0) {
      // A link of /proc to a pipe, a socket or a deleted file.
      mode = reached.st_mode;
      if (!classify(shown, mode, kind, message)) return false;
      if (kind != Kind::IN_PLACE) {
        message = shown + ": leads to a file that has no name; name a file";
        return false;
      }
      return true;
    }
    resolved = next;
  }
}

// A file whose owner took away its own write bit is kept from being replaced, though the
// rename into place needs only the folder's permission, and root would pass any check
// of the file's: whoever runs the command is refused alike.
bool isReadOnly(mode_t mode) { return S_ISREG(mode) && (mode & S_IWUSR) == 0; }

std::string readOnlyMessage(const std::string& shown) {
  return shown + ": is read-only (its owner may not write it); make it writable (chmod u+w) or name another file";
}

// ".NAME.XXXXXX" beside `path`, NAME cut (at a character's start) so that the whole fits
// the folder's limit of a name's length.
std::string temporaryPattern(const std::string& path, long nameMax) {
  std::string base = baseOf(path);
  std::size_t room = nameMax > 8 ? std::size_t(nameMax) - 8 : 1;
  if (base.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return directoryOf(path) + "/." + base + ".XXXXXX";
}

// Why renaming over `target` in `folder` would fail, or 0; the failures that the
// kernel would answer only once the first outputs are in place are looked for here.
int renameFault(const std::string& folder, const std::string& target, int temporaryFd) {
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  struct stat dir;
  struct stat file;
  if (::stat(folder.c_str(), &dir) != 0) return errno;
  bool exists = ::lstat(target.c_str(), &file) == 0;
  if (exists && S_ISDIR(file.st_mode)) return EISDIR;
  struct stat temporary;
  if (::fstat(temporaryFd, &temporary) == 0 &&
      (temporary.st_dev != dir.st_dev || (exists && file.st_dev != dir.st_dev)))
    return EXDEV;
  uid_t me = ::geteuid();
  if (exists && (dir.st_mode & S_ISVTX) != 0 && me != 0 && file.st_uid != me && dir.st_uid != me) return EPERM;
  for (const std::string& name : {folder, target}) {
    if (&name == &target && !exists) break;
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    int flags = 0;
    bool fixed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(fd);
    if (fixed) return EPERM;
  }
  return 0;
}

// A descriptor written in place: one open only for reading (a standard output the caller
// closed is held so) fails every write.
bool openForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

// Exclusive locks (flock) on the folders a run renames its outputs into, held from the
// first rename to the last: another run committing outputs in the same folders waits
// until they are all in place, so two runs writing the same pair leave one run's pair,
// never a mix. The folders are locked in the order of their device and inode, so two runs
// never hold one each and wait for the other. The wait may be interrupted like the rest
// of the run. A folder that cannot be opened or locked (a file system without flock) is
// renamed into without its lock, as before there was one.
class FolderLocks {
 public:
  explicit FolderLocks(const std::vector<std::string>& folders) {
    std::vector<std::pair<std::pair<dev_t, ino_t>, int>> opened;
    for (const std::string& folder : folders) {
      int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      struct stat status;
      if (fd < 0) continue;
      if (::fstat(fd, &status) != 0) {
        ::close(fd);
        continue;
      }
      opened.push_back({{status.st_dev, status.st_ino}, fd});
    }
    std::sort(opened.begin(), opened.end());
    for (std::size_t k = 0; k < opened.size(); ++k) {
      const int fd = opened[k].second;
      // The same folder twice is locked once: a second lock of it would wait on the first.
      if (k > 0 && opened[k].first == opened[k - 1].first) {
        ::close(fd);
        continue;
      }
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      held.push_back(fd);
    }
  }
  ~FolderLocks() {
    for (int fd : held) ::close(fd);
  }
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

 private:
  std::vector<int> held;
};

bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

bool identifyOutput(const std::string& path, OutputIdentity& identity) {
  identity = OutputIdentity();
  struct stat status;
  auto existing = [&identity, &status]() {
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.isRegularFile = S_ISREG(status.st_mode);
    return true;
  };
  if (path == "-") return ::fstat(STDOUT_FILENO, &status) == 0 && existing();
  std::string destination;
  Kind kind;
  mode_t mode = 0;
  std::string message;
  if (!resolve(path, destination, kind, mode, message)) return false;
  if (kind == Kind::DESCRIPTOR) return ::fstat(int(mode), &status) == 0 && existing();
  if (kind != Kind::ABSENT) return ::stat(destination.c_str(), &status) == 0 && existing();
  if (::stat(directoryOf(destination).c_str(), &status) != 0) return false;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.name = baseOf(destination);
  return true;
}

bool sameOutputFile(const std::string& a, const std::string& b) {
  OutputIdentity x, y;
  return identifyOutput(a, x) && identifyOutput(b, y) && x == y;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, std::string& message) {
  target = path;
  if (path == "-") {
    if (!openForWriting(STDOUT_FILENO)) {
      message = "standard output is closed (or open only for reading); name an output file with -o FILE";
      return false;
    }
    toStdout = true;
    inPlace = true;
    descriptor = STDOUT_FILENO;
    bytes = std::make_unique<DescriptorSink>(descriptor, path);
    return true;
  }
  const std::string shown = visible(path);
  Kind kind;
  mode_t existing = 0;
  if (!resolve(path, destination, kind, existing, message)) return false;
  if (kind == Kind::REGULAR && isReadOnly(existing)) {
    message = readOnlyMessage(shown);
    return false;
  }
  if (kind == Kind::DESCRIPTOR) {
    if (!openForWriting(int(existing))) {
      message = shown + ": names a descriptor that is not open for writing";
      return false;
    }
    descriptor = ::fcntl(int(existing), F_DUPFD_CLOEXEC, 3);
    if (descriptor < 0) {
      message = shown + ": cannot write there: " + reason(errno);
      return false;
    }
    inPlace = true;
    bytes = std::make_unique<DescriptorSink>(descriptor, path);
    return true;
  }
  if (kind == Kind::IN_PLACE) {
    descriptor = ::open(destination.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat status;
    if (descriptor >= 0 &&
        (::fstat(descriptor, &status) != 0 || !(S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)))) {
      ::close(descriptor);
      descriptor = -1;
      errno = EAGAIN;
    }
    if (descriptor < 0) {
      message = shown + ": cannot open for writing: " + reason(errno);
      return false;
    }
    inPlace = true;
    bytes = std::make_unique<DescriptorSink>(descriptor, path);
    return true;
  }
  const std::string folder = directoryOf(destination);
  errno = 0;
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  if (baseOf(destination).size() > std::size_t(nameMax)) {
    message = nameTooLong(shown, destination);
    return false;
  }
  std::string pattern = temporaryPattern(destination, nameMax);
  std::unique_ptr<char[]> name(new char[pattern.size() + 1]);
  std::memcpy(name.get(), pattern.c_str(), pattern.size() + 1);
  int saved = 0;
  {
    // Blocked while the temporary is made and recorded, so a signal cannot strand it.
    SignalsBlocked blocked;
    descriptor = ::mkostemp(name.get(), O_CLOEXEC);
    saved = errno;
    if (descriptor >= 0) {
      temporary = name.get();
      slot = reserveSlot(temporary);
    }
  }
  if (descriptor < 0) {
    message = shown + ": cannot create a file in " + visible(folder) + ": " + reason(saved) +
              "; check that the directory exists and is writable";
    return false;
  }
  mode_t mode;
  if (kind == Kind::REGULAR) {
    // Only the permission bits: a set-id bit copied onto root's output would hand its
    // rights to whoever made the old file.
    mode = existing & 0777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(descriptor, mode);
  bytes = std::make_unique<DescriptorSink>(descriptor, path);
  return true;
}

bool OutputFile::commit(std::string& message) { return commitOutputs({this}, message); }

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

bool commitOutputs(const std::vector<OutputFile*>& files, std::string& message,
                   const std::function<void(std::size_t)>& beforeRename) {
  auto failAll = [&](std::string text) {
    for (OutputFile* file : files) file->discard();
    message = std::move(text);
    return false;
  };
  for (OutputFile* file : files) {
    if (file->toStdout) continue;
    if (file->descriptor < 0) return failAll(visible(file->target) + ": the output was not opened");
  }
  // Every check first, so that a run which cannot replace its last output replaces none.
  for (OutputFile* file : files) {
    if (file->inPlace) continue;
    // Made read-only while the run worked.
    struct stat status;
    if (::stat(file->destination.c_str(), &status) == 0 && isReadOnly(status.st_mode))
      return failAll(readOnlyMessage(visible(file->target)));
    int fault = renameFault(directoryOf(file->destination), file->destination, file->descriptor);
    if (fault != 0) return failAll(visible(file->target) + ": cannot replace the file: " + reason(fault));
  }
  for (OutputFile* file : files) {
    if (file->toStdout) continue;
    int fd = file->descriptor;
    file->descriptor = -1;
    if (::close(fd) != 0) return failAll(visible(file->target) + ": cannot write: " + reason(errno));
  }

  // Old files are swapped with the new ones (the temporary's name then holds the old
  // file until the end), new names are taken only when still free; where the file
  // system knows neither, a plain rename is done last, as nothing could undo it.
  enum class Done { NOTHING, SWAPPED, CREATED, REPLACED };
  std::vector<Done> done(files.size(), Done::NOTHING);
  std::vector<std::string> folders;
  for (const OutputFile* file : files)
    if (!file->inPlace) folders.push_back(directoryOf(file->destination));
  // One rename is one step already; several are made one against other runs. Taken
  // before the signals are blocked, so that a run kept waiting can still be stopped.
  std::optional<FolderLocks> locked;
  if (folders.size() > 1) locked.emplace(folders);
  SignalsBlocked blocked;
  auto undo = [&]() {
    for (std::size_t k = files.size(); k-- > 0;) {
      OutputFile& file = *files[k];
      if (done[k] == Done::SWAPPED) {
        ::renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, file.destination.c_str(), RENAME_EXCHANGE);
      } else if (done[k] == Done::CREATED) {
        ::unlink(file.destination.c_str());
      }
    }
  };
  std::vector<std::size_t> plain;
  for (std::size_t k = 0; k < files.size(); ++k) {
    OutputFile& file = *files[k];
    if (file.inPlace) continue;
    if (beforeRename) beforeRename(k);
    struct stat status;
    bool exists = ::lstat(file.destination.c_str(), &status) == 0;
    unsigned flags = exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, file.destination.c_str(), flags) == 0) {
      done[k] = exists ? Done::SWAPPED : Done::CREATED;
      continue;
    }
    int error = errno;
    if (unsupported(error)) {
      plain.push_back(k);
      continue;
    }
    undo();
    std::string text = visible(file.target) + ": cannot replace the file: " + reason(error);
    if (k > 0) text += "; the other outputs were put back as they were";
    return failAll(text);
  }
  for (std::size_t n = 0; n < plain.size(); ++n) {
    OutputFile& file = *files[plain[n]];
    if (beforeRename) beforeRename(plain[n]);
    if (::rename(file.temporary.c_str(), file.destination.c_str()) != 0) {
      int error = errno;
      undo();
      std::string text = visible(file.target) + ": cannot replace the file: " + reason(error);
      if (n > 0) text += "; a file system that cannot swap files kept the outputs renamed before it";
      return failAll(text);
    }
    done[plain[n]] = Done::REPLACED;
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    OutputFile& file = *files[k];
    if (done[k] == Done::SWAPPED) ::unlink(file.temporary.c_str());
    if (done[k] != Done::NOTHING) file.temporary.clear();
    file.discard();
  }
  return true;
}

}  // namespace dyadform
