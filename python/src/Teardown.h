// Freeing a run's large structures off the caller's time. The framework's graph of a
// table hands its millions of elements back to the allocator one by one (a tenth of a
// large run), and a two-part graph's texts go one string at a time: by then the caller
// has what it asked for, so the freeing goes to one thread of the module's own, which
// frees what it is handed in order.
//
// Memory stays bounded: a run waits for the freeing of the one before it
// (waitForFreeing), so that one caller never holds two framework graphs at once. At the
// interpreter's exit everything handed over is freed before the process ends (the
// module registers finishFreeing with atexit), so leak checkers see no graph left. A
// forked child, which has no copy of the thread, starts with nothing pending and leaves
// what its parent had pending alone.
#ifndef DYADFORM_PYTHON_TEARDOWN_H
#define DYADFORM_PYTHON_TEARDOWN_H

#include <memory>

namespace dyadform::python {

// Frees `garbage` (its last owner being this call) on the freeing thread, and returns at
// once. Safe from any thread, with or without the GIL (no Python object may be freed
// this way).
void freeLater(std::shared_ptr<const void> garbage);

// Returns once everything handed to freeLater before the call is freed. Call it without
// the GIL.
void waitForFreeing();

// At the interpreter's exit: waits as waitForFreeing, then frees what is handed over
// later (objects Python lets go while it finalizes) at once, on the caller.
void finishFreeing();

}  // namespace dyadform::python

#endif
