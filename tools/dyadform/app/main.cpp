#include "app/Command.h"
#include "output/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// A standard descriptor that the caller closed would be taken by the next file the
// command opens, its temporary output file say: "standard input" would then read that
// file and messages would be written into it. Each closed one is held on /dev/null
// first: a closed input reads as an empty one and closed standard error swallows what it
// gets, while a closed standard output is held open for reading only, so that the graph
// or a listing written there fails as on a closed descriptor and is never reported as
// written.
void holdClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    const int held = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
    if (held != -1 && held != fd) ::close(held);
  }
}

}  // namespace

int main(int argc, char** argv) {
  holdClosedStandardDescriptors();
  // The command owns its process: a signal that ends it takes the unfinished outputs along.
  dyadform::removeTemporariesOnFatalSignals();
  return dyadform::runCommand(std::vector<std::string>(argv + 1, argv + argc));
}
