// A test plugin that needs a function no library defines: the loader must refuse it
// with the system's own explanation.
extern "C" int mvl_test_symbol_nobody_defines();

namespace {
const int neverComputed = mvl_test_symbol_nobody_defines();
}  // namespace

extern "C" int mvl_test_unresolved_value() { return neverComputed; }
