// Loads the built plugin library through the framework's own loader, as a host does.
// Loading an already loaded library again succeeds and registers nothing new, so every
// test may call this.
#ifndef DYADFORM_TESTS_DYADFORMLIBRARY_H
#define DYADFORM_TESTS_DYADFORMLIBRARY_H

#include <marvola/PluginLister.h>

#include <string>

namespace dyadform_test {

inline const char* const kDyadformLibrary = MVL_DYADFORM_LIBRARY;

inline bool loadDyadform(std::string& errorMessage) {
  return mvl::PluginLister::loadPluginLibrary(kDyadformLibrary, errorMessage);
}

}  // namespace dyadform_test

#endif
