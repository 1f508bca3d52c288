// Texts kept back to back in one byte buffer with one end offset each: 8 bytes a text
// beyond its bytes, and no allocation of its own. The table's cells, the labels and every
// column of texts are held this way.
#ifndef DYADFORM_TEXTS_H
#define DYADFORM_TEXTS_H

#include "model/GrowingArray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dyadform {

class Texts {
 public:
  std::size_t size() const { return ends.size(); }
  std::string_view cell(std::size_t i) const {
    std::uint64_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes.data() + begin, std::size_t(ends[i] - begin));
  }
  std::string_view operator[](std::size_t i) const { return cell(i); }
  void append(const char* text, std::size_t length) {
    bytes.append(text, length);
    ends.push_back(bytes.size());
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  // Appends every text of `other`, in its order.
  void appendAll(const Texts& other) {
    const std::uint64_t base = bytes.size();
    bytes.append(other.bytes.data(), other.bytes.size());
    const std::size_t first = ends.size();
    ends.append(other.ends.data(), other.ends.size());
    for (std::size_t i = first; i < ends.size(); ++i) ends[i] += base;
  }
  void reserve(std::size_t texts, std::size_t totalBytes) {
    ends.reserve(texts);
    bytes.reserve(totalBytes);
  }
  // Writes texts in place into room made by extendUnset: ranges of it may be written by
  // several placers at once, on several threads, each in its own range.
  class Placer {
   public:
    void append(const char* text, std::size_t length) {
      if (length != 0) std::memcpy(out, text, length);
      out += length;
      at += length;
      *end++ = at;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    // Every text of `other`, in its order.
    void appendAll(const Texts& other) {
      if (!other.bytes.empty()) std::memcpy(out, other.bytes.data(), other.bytes.size());
      out += other.bytes.size();
      for (const std::uint64_t otherEnd : other.ends) *end++ = at + otherEnd;
      at += other.bytes.size();
    }

   private:
    friend class Texts;
    Placer(char* bytesAt, std::uint64_t* endsAt, std::uint64_t byte) : out(bytesAt), end(endsAt), at(byte) {}
    char* out;
    std::uint64_t* end;
    std::uint64_t at;
  };
  // Adds `texts` texts of `totalBytes` bytes together, left unset: placers then write
  // them, all of them before any is read.
  void extendUnset(std::size_t texts, std::size_t totalBytes) {
    ends.extendUnset(texts);
    bytes.extendUnset(totalBytes);
  }
  // A placer for the texts from number `text` on, whose bytes start at byte `byte`.
  Placer placerAt(std::size_t text, std::uint64_t byte) {
    return Placer(bytes.data() + byte, ends.data() + text, byte);
  }
  // The bytes of all texts together.
  std::size_t byteSize() const { return bytes.size(); }
  // Frees the texts.
  void release() {
    GrowingArray<char>().swap(bytes);
    GrowingArray<std::uint64_t>().swap(ends);
  }

 private:
  // Grown in place (GrowingArray.h): a column of millions of cells grows to hundreds of
  // megabytes a cell at a time.
  GrowingArray<char> bytes;
  GrowingArray<std::uint64_t> ends;
};

}  // namespace dyadform

#endif
