// Storage traits of the value container: how a value of TYPE is held in a slot.
//
// Scalars are held by value. Strings are held by pointer: a slot holds a pointer to a
// string of its own, or the container's one default pointer, so that moving values
// between representations relinks pointers and never copies a string.
//
// `same(a, b)` tells whether a slot holds the default: pointer identity for strings,
// bit equality for scalars (so a NaN default is recognised like any other).
// `equal(v, value)` compares what a slot holds with a caller's value by content.
//
// A container makes and releases its values through the overloads that take its Cells:
// for strings, cells of its own (StringCells.h), given back all at once when it goes.
#ifndef MARVOLA_STOREDTYPE_H
#define MARVOLA_STOREDTYPE_H

#include <marvola/StringCells.h>

#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace mvl {

// The room of a container whose values need none of their own.
struct NoCells {};

template <typename TYPE>
struct StoredType {
  static_assert(std::is_trivially_copyable<TYPE>::value, "scalar storage needs a trivially copyable type");
  using Value = TYPE;
  using ReturnedValue = TYPE;
  using ReturnedConstValue = TYPE;
  enum { isPointer = 0 };

  static Value clone(const TYPE& value) { return value; }
  static void destroy(Value) {}
  static bool equal(Value v, const TYPE& value) { return same(v, value); }
  static ReturnedValue get(const Value& v) { return v; }
  static Value defaultValue() { return TYPE(); }
  static bool same(const Value& a, const Value& b) { return std::memcmp(&a, &b, sizeof(TYPE)) == 0; }

  // The same, for a container that keeps its values in room of its own (`Cells`).
  using Cells = NoCells;
  static Value clone(Cells&, const TYPE& value) { return value; }
  static void destroy(Cells&, Value) {}
  static void dispose(Value) {}
  static Value defaultValue(Cells&) { return TYPE(); }
};

template <>
struct StoredType<std::string> {
  using Value = std::string*;
  using ReturnedValue = std::string&;
  using ReturnedConstValue = const std::string&;
  enum { isPointer = 1 };

  static Value clone(const std::string& value) { return new std::string(value); }
  static void destroy(Value v) { delete v; }
  static bool equal(Value v, const std::string& value) { return *v == value; }
  static bool equal(const std::string& value, Value v) { return value == *v; }
  static ReturnedValue get(Value v) { return *v; }
  static Value defaultValue() { return new std::string(); }
  static bool same(Value a, Value b) { return a == b; }

  // The same in a container's own cells (StringCells): a new string copied from
  // `value`, the release of one, and its destruction alone for a container that drops
  // all its cells at once. The copy is made before a cell is taken, so that a failed
  // allocation passes to the caller with nothing taken.
  using Cells = StringCells;
  static Value clone(Cells& cells, const std::string& value) {
    std::string copy(value);
    return new (cells.take()) std::string(std::move(copy));
  }
  static void destroy(Cells& cells, Value v) {
    v->~basic_string();
    cells.give(v);
  }
  static void dispose(Value v) { v->~basic_string(); }
  static Value defaultValue(Cells& cells) { return new (cells.take()) std::string(); }
};

}  // namespace mvl

#endif
