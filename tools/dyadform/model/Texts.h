// Texts kept back to back in one byte buffer with one end offset each: 8 bytes a text
// beyond its bytes, and no allocation of its own. The table's cells, the labels and every
// column of texts are held this way.
#ifndef DYADFORM_TEXTS_H
#define DYADFORM_TEXTS_H

#include <cstddef>
#include <cstdint>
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
  void reserve(std::size_t texts, std::size_t totalBytes) {
    ends.reserve(texts);
    bytes.reserve(totalBytes);
  }
  // The bytes of all texts together.
  std::size_t byteSize() const { return bytes.size(); }
  // Frees the texts.
  void release() {
    std::vector<char>().swap(bytes);
    std::vector<std::uint64_t>().swap(ends);
  }

 private:
  std::vector<char> bytes;
  std::vector<std::uint64_t> ends;
};

}  // namespace dyadform

#endif
