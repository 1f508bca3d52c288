/*
 * Carries Python exceptions across pipeline code that runs without the GIL and reports failure
 * through errno-style codes. The sources and the sink share one PythonErrors by reference, so it
 * must outlive them. A failing read or a raised signal handler stores its exception there and
 * gives the pipeline EIO or EINTR. Once the pipeline has returned, raiseIfPending() throws what
 * was stored.
 */
#include "PythonSource.h"

#include <cerrno>
#include <cstring>

namespace py = pybind11;

namespace dyadform::python {

bool PythonErrors::interrupted() {
  py::gil_scoped_acquire gil;
  // A kept error answers true on every later call until raiseIfPending() clears it, so wrapped
  // sources and sinks keep failing.
  if (error) return true;
  // Python's own SIGINT handler only notes the signal; this runs the Python handler,
  // which raises KeyboardInterrupt.
  if (PyErr_CheckSignals() == 0) return false;
  // Constructing this takes the exception out of Python's error indicator, leaving it clear for
  // later Python calls.
  py::error_already_set raised;
  keep(raised);
  return true;
}

void PythonErrors::keep(py::error_already_set& raised) {
  // The first exception wins; later ones are dropped.
  if (!error) error = raised;
}

void PythonErrors::raiseIfPending() {
  if (!error) return;
  // Copied out so that the slot is empty before the throw, and the same exception cannot be raised
  // twice.
  py::error_already_set raised = *error;
  error.reset();
  throw raised;
}

namespace {

// What readinto() answered, checked against the buffer it was given: a count beyond it
// would have the reader take whatever memory follows for the table.
py::ssize_t readCount(const py::object& got, std::size_t size) {
  if (!PyLong_Check(got.ptr()))
    throw py::type_error("the file object's readinto() answered " +
                         std::string(py::str(got.get_type().attr("__name__"))) + ", not the number of bytes it read");
  int overflow = 0;
  long long count = PyLong_AsLongLongAndOverflow(got.ptr(), &overflow);
  // With size 4096, 0 and 4096 pass while -1 and 4097 are refused; an integer too large for long
  // long sets overflow and is refused too.
  if (overflow == 0 && count >= 0 && static_cast<unsigned long long>(count) <= size) return py::ssize_t(count);
  throw py::value_error("the file object's readinto() answered " + std::string(py::str(got)) + " for a buffer of " +
                        std::to_string(size) + " bytes; it must answer the number of bytes it put there, from 0 to " +
                        std::to_string(size));
}

}  // namespace

PythonFileSource::PythonFileSource(py::object fileObject, std::string sourceName, PythonErrors& pythonErrors)
    : ByteSource(std::move(sourceName)), file(std::move(fileObject)), errors(pythonErrors) {
  // Looked up once here; without the attribute `readinto` stays a null object, which sends read()
  // to the file's own read().
  if (py::hasattr(file, "readinto")) readinto = file.attr("readinto");
}

PythonFileSource::~PythonFileSource() = default;

long PythonFileSource::read(char* buffer, std::size_t size, int& error) {
  py::gil_scoped_acquire gil;
  try {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (readinto) {
      py::memoryview view = py::memoryview::from_memory(buffer, py::ssize_t(size));
      py::object got = readinto(view);
      // The view points into the reader's buffer: nothing may keep using it.
      view.attr("release")();
      // None: a non-blocking stream with nothing yet, which a table cannot wait for.
      if (got.is_none()) throw py::value_error("the file object gave no bytes (a non-blocking stream?)");
      return long(readCount(got, size));
    }
    py::object got = file.attr("read")(size);
    if (!py::isinstance<py::bytes>(got) && !py::isinstance<py::bytearray>(got))
      throw py::type_error("the file object gives " + std::string(py::str(got.get_type().attr("__name__"))) +
                           ", not bytes; open the file in binary mode ('rb')");
    std::string_view bytes =
        py::isinstance<py::bytes>(got)
            ? std::string_view(PyBytes_AS_STRING(got.ptr()), std::size_t(PyBytes_GET_SIZE(got.ptr())))
            : std::string_view(PyByteArray_AS_STRING(got.ptr()), std::size_t(PyByteArray_GET_SIZE(got.ptr())));
    if (bytes.size() > size) throw py::value_error("the file object's read() gave more bytes than asked for");
    std::memcpy(buffer, bytes.data(), bytes.size());
    return long(bytes.size());
  } catch (py::error_already_set& raised) {
    errors.keep(raised);
  } catch (py::builtin_exception& raised) {
    // A C++ type_error or value_error is not yet a Python exception: set_error() makes it one, so
    // that it can be fetched and kept like the others.
    raised.set_error();
    py::error_already_set kept;
    errors.keep(kept);
  }
  error = EIO;
  return -1;
}

// The base is initialised before `inner`, so name() is called while `source` still owns the
// object; it must not be null.
InterruptibleSource::InterruptibleSource(std::unique_ptr<ByteSource> source, PythonErrors& pythonErrors)
    : ByteSource(source->name()), inner(std::move(source)), errors(pythonErrors) {}

long InterruptibleSource::read(char* buffer, std::size_t size, int& error) {
  if (errors.interrupted()) {
    error = EINTR;
    return -1;
  }
  return inner->read(buffer, size, error);
}

InterruptibleSink::InterruptibleSink(ByteSink& sink, PythonErrors& pythonErrors)
    : ByteSink(sink.name()), inner(sink), errors(pythonErrors) {}

bool InterruptibleSink::write(const char* data, std::size_t size, int& error) {
  // Checked before anything is passed on, so a block refused with EINTR has not reached `inner`.
  if (errors.interrupted()) {
    error = EINTR;
    return false;
  }
  return inner.write(data, size, error);
}

}  // namespace dyadform::python
