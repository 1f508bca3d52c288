// Texts kept back to back in one byte buffer with one end offset each: 8 bytes a text
// beyond its bytes, and no allocation of its own. The table's cells, the labels and every
// column of texts are held this way.
//
// Room made by growUnfilled is not written until place() fills it, so that pieces read
// side by side can be copied into one column from several threads at once, each thread
// touching the pages it writes.
#ifndef DYADFORM_TEXTS_H
#define DYADFORM_TEXTS_H

#include "model/BulkAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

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
    bytes.insert(bytes.end(), text, text + length);
    ends.push_back(bytes.size());
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  // Appends every text of `other`, in its order.
  void appendAll(const Texts& other) {
    const std::uint64_t base = bytes.size();
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    const std::size_t first = ends.size();
    ends.insert(ends.end(), other.ends.begin(), other.ends.end());
    for (std::size_t i = first; i < ends.size(); ++i) ends[i] += base;
  }
  // Adds `texts` texts of `totalBytes` bytes in all, left for place() to fill.
  void growUnfilled(std::size_t texts, std::size_t totalBytes) {
    ends.resize(ends.size() + texts);
    bytes.resize(bytes.size() + totalBytes);
  }
  // Asks for huge pages behind the room not yet written (BulkAllocator.h).
  void adviseHugePages() {
    dyadform::adviseHugePages(bytes.data() + bytes.size(), (bytes.capacity() - bytes.size()) * sizeof(char));
    dyadform::adviseHugePages(ends.data() + ends.size(), (ends.capacity() - ends.size()) * sizeof(std::uint64_t));
  }
  // Fills room made by growUnfilled with the texts of `other`: they become the texts from
  // `firstText` on, their bytes from `firstByte` on. Calls for rooms that do not overlap
  // may run at once.
  void place(const Texts& other, std::size_t firstText, std::size_t firstByte) {
    if (!other.bytes.empty()) std::memcpy(bytes.data() + firstByte, other.bytes.data(), other.bytes.size());
    std::uint64_t* to = ends.data() + firstText;
    for (std::size_t i = 0; i < other.ends.size(); ++i) to[i] = other.ends[i] + firstByte;
  }
  void reserve(std::size_t texts, std::size_t totalBytes) {
    ends.reserve(texts);
    bytes.reserve(totalBytes);
  }
  // The bytes of all texts together.
  std::size_t byteSize() const { return bytes.size(); }
  // Frees the texts.
  void release() {
    decltype(bytes)().swap(bytes);
    decltype(ends)().swap(ends);
  }

 private:
  std::vector<char, BulkAllocator<char>> bytes;
  std::vector<std::uint64_t, BulkAllocator<std::uint64_t>> ends;
};

}  // namespace dyadform

#endif
