// Output files that appear only when complete.
//
// OutputFile writes to a temporary file made with mkstemp in the target's directory and
// renames it over the target only on commit(), so a failed or interrupted run leaves an
// existing file byte for byte as it was and never leaves a partial one. "-" stands for
// standard output, which is written directly. The temporary gets the mode of the file it
// replaces, or 0666 under the umask for a new file. A fatal signal (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE and the crash signals) removes every temporary still open before the
// process ends.
#ifndef DYADFORM_OUTPUTFILE_H
#define DYADFORM_OUTPUTFILE_H

#include "output/ByteSink.h"

#include <memory>
#include <string>

namespace dyadform {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary when commit() was not reached.
  ~OutputFile();

  // Makes the temporary beside `path` (or takes standard output for "-"). On failure
  // answers false with a message that names the path and the reason.
  bool open(const std::string& path, std::string& message);
  int fd() const { return descriptor; }
  // Where the writers put the file's bytes.
  ByteSink& sink() { return *bytes; }
  const std::string& path() const { return target; }
  bool isStandardOutput() const { return toStdout; }
  // Closes the temporary and renames it over the target. On failure the temporary is
  // removed and the target left as it was.
  bool commit(std::string& message);
  // Removes the temporary; the target stays as it was.
  void discard();

 private:
  std::string target;
  std::string temporary;
  int descriptor = -1;
  bool toStdout = false;
  std::unique_ptr<DescriptorSink> bytes;
  int slot = -1;
};

}  // namespace dyadform

#endif
