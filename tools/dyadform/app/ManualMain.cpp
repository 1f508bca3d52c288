// dyadform-manual DIR VERSION: writes the manual page and the completions under DIR in
// the installed layout (share/man/man1, share/bash-completion/completions,
// share/zsh/site-functions, share/fish/vendor_completions.d).
#include "app/Manual.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Makes each folder above the last slash; the file's own name is left out. The search starts at 1
// so that a leading slash gives no empty name: "/a/b/f" makes /a, then /a/b. Folders already there
// are fine, and errno is left for the caller's message.
bool makeFolders(const std::string& path) {
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    std::string folder = path.substr(0, at);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool write(const std::string& path, const std::string& text) {
  if (!makeFolders(path)) {
    std::cerr << "dyadform-manual: cannot make the folders of " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closing first flushes the buffer, so a full disk shows up in the test below.
  out.close();
  if (!out) {
    std::cerr << "dyadform-manual: cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: dyadform-manual DIR VERSION\n";
    return 2;
  }
  const std::string root = argv[1];
  // && stops at the first file that fails; those already written stay.
  bool ok = write(root + "/share/man/man1/dyadform.1", dyadform::manualPage(argv[2])) &&
            write(root + "/share/bash-completion/completions/dyadform", dyadform::bashCompletion()) &&
            write(root + "/share/zsh/site-functions/_dyadform", dyadform::zshCompletion()) &&
            write(root + "/share/fish/vendor_completions.d/dyadform.fish", dyadform::fishCompletion());
  return ok ? 0 : 1;
}
