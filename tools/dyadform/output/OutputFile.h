// Output files that appear only when complete, all of a run's or none.
//
// What a target is decides how it is written:
//   - a regular file, or a name that does not exist: written to a temporary file made with
//     mkstemp beside it and renamed over it only when every output of the run is complete,
//     so a failed or interrupted run leaves the old file byte for byte as it was and never
//     a partial one. The temporary gets the permission bits (never set-id or sticky bits)
//     of the regular file it replaces, or 0666 under the umask for a new file;
//   - a character device (/dev/null, a terminal) or a FIFO: opened and written in place
//     as the bytes are made, since renaming a file over it would not reach its reader;
//   - "-": standard output, written directly;
//   - a directory, a block device or a socket: refused;
//   - a regular file whose owner has no write permission on it: refused, for root too,
//     when opened and again just before the rename, which would replace it regardless.
// Standard output that is closed (or open only for reading) is refused when opened.
// A symbolic link is followed to what it names, which is then written as above, and the
// link stays. In a folder that others may write to and that has the sticky bit (/tmp), a
// link is followed only when it belongs to the user running the command or to the
// folder's owner, so a link another user planted there is refused.
//
// In a program that owns its process and calls removeTemporariesOnFatalSignals() (the
// command), a fatal signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
// SIGALRM, SIGXCPU, the crash signals and the other signals that end a process) removes
// every temporary still open before the process ends, and SIGXFSZ is ignored, so that
// going past `ulimit -f` fails the write with "File too large" and the run ends with its
// message. A library in someone else's process (the Python module) leaves the host's
// signals as they are: there a signal that ends the process leaves the temporary, a
// hidden ".NAME.XXXXXX" beside the target, and the target as it was.
#ifndef DYADFORM_OUTPUTFILE_H
#define DYADFORM_OUTPUTFILE_H

#include "output/ByteSink.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dyadform {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary when commit() was not reached.
  ~OutputFile();

  // Makes the temporary beside the file `path` names (or opens a device or FIFO in
  // place, or takes standard output for "-"). On failure answers false with a message
  // that names the path and the reason.
  bool open(const std::string& path, std::string& message);
  int fd() const { return descriptor; }
  // Where the writers put the file's bytes.
  ByteSink& sink() { return *bytes; }
  const std::string& path() const { return target; }
  bool isStandardOutput() const { return toStdout; }
  // Written as the bytes come (standard output, a device, a FIFO): nothing to rename.
  bool isInPlace() const { return inPlace; }
  // Closes the temporary and renames it over the target. On failure the temporary is
  // removed and the target left as it was.
  bool commit(std::string& message);
  // Removes the temporary; the target stays as it was.
  void discard();

 private:
  friend bool commitOutputs(const std::vector<OutputFile*>&, std::string&, const std::function<void(std::size_t)>&);

  std::string target;
  // Where the temporary goes: the end of the target's links.
  std::string destination;
  std::string temporary;
  int descriptor = -1;
  bool toStdout = false;
  bool inPlace = false;
  std::unique_ptr<DescriptorSink> bytes;
  int slot = -1;
};

// The file an output path writes, found as open() finds it: through the links that end
// the path, whether the file at their end exists yet or not. An existing file is known by
// its device and inode (standard output, "-", by what it is open on); a file not made
// yet by its folder's device and inode and its name in it.
struct OutputIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  // Empty for an existing file.
  std::string name;
  bool isRegularFile = false;

  bool operator==(const OutputIdentity& other) const {
    return device == other.device && inode == other.inode && name == other.name;
  }
};

// Answers false when the path leads nowhere that could be written (opening it then says
// why).
bool identifyOutput(const std::string& path, OutputIdentity& identity);

// Whether the two paths write one file (a node list named "n.csv" that is a link to the
// edge list's "o.csv", made or not, would be written over it).
bool sameOutputFile(const std::string& a, const std::string& b);

// Commits every open output of `files` or none: the temporaries are closed and each
// rename is checked first (the folder writable, the target replaceable); a rename that
// still fails puts the targets already replaced back as they were (an old file is
// swapped in with the new one and removed only once every rename has happened). Outputs
// written in place are only closed. Several renames are made under a lock of each folder
// they go into, so that another run committing in the same folders waits until every
// one of them is in place. `beforeRename` (for tests) is called with each
// index before its rename. On failure every temporary is removed and `message` says why.
bool commitOutputs(const std::vector<OutputFile*>& files, std::string& message,
                   const std::function<void(std::size_t)>& beforeRename = {});

// Sets the fatal signals' handlers described above, once for the process; a signal the
// process ignores stays ignored. For a program's main(), never for a library: it replaces
// whatever handlers the process had.
void removeTemporariesOnFatalSignals();

}  // namespace dyadform

#endif
