// What the module needs of Python while the pipeline runs without the GIL: a way to
// notice Ctrl-C, a byte source over a Python binary file object, and sources and sinks
// that look for Ctrl-C between their blocks.
//
// Both take the GIL only for the moment they need it (a signal check, one read), so
// other Python threads run while the table is read. A Python exception met then (a
// KeyboardInterrupt, a failing read) is kept and raised once the call is back in
// Python, in place of the pipeline's own message.
#ifndef DYADFORM_PYTHON_PYTHONSOURCE_H
#define DYADFORM_PYTHON_PYTHONSOURCE_H

#include "input/ByteSource.h"
#include "output/ByteSink.h"

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>

namespace dyadform::python {

class PythonErrors {
 public:
  // Without the GIL: true once a signal handler raised (Ctrl-C) or an error was kept.
  bool interrupted();
  // With the GIL: keeps the Python exception being handled.
  void keep(pybind11::error_already_set& error);
  bool pending() const { return error.has_value(); }
  // With the GIL: raises the kept exception, if any.
  void raiseIfPending();

 private:
  std::optional<pybind11::error_already_set> error;
};

// Reads `file` through readinto() (or read() when it has none), in the blocks the reader
// asks for. Made and destroyed with the GIL held; read() takes it itself. What the object
// answers is checked: bytes, and never more of them than the block holds.
class PythonFileSource : public ByteSource {
 public:
  PythonFileSource(pybind11::object file, std::string sourceName, PythonErrors& errors);
  ~PythonFileSource() override;
  long read(char* buffer, std::size_t size, int& error) override;

 private:
  pybind11::object file;
  pybind11::object readinto;
  PythonErrors& errors;
};

// Another source, with Ctrl-C looked for before each block.
class InterruptibleSource : public ByteSource {
 public:
  InterruptibleSource(std::unique_ptr<ByteSource> source, PythonErrors& errors);
  long read(char* buffer, std::size_t size, int& error) override;
  std::optional<std::uint64_t> wholeSize() const override { return inner->wholeSize(); }

 private:
  std::unique_ptr<ByteSource> inner;
  PythonErrors& errors;
};

// Another sink, with Ctrl-C looked for before each block: once seen, the write fails
// with EINTR and the exception is kept in `errors`.
class InterruptibleSink : public ByteSink {
 public:
  InterruptibleSink(ByteSink& sink, PythonErrors& errors);
  bool write(const char* data, std::size_t size, int& error) override;

 private:
  ByteSink& inner;
  PythonErrors& errors;
};

}  // namespace dyadform::python

#endif
