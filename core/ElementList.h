// The elements of one kind that a graph holds, in the order they were added, and the
// answer to whether it holds one.
//
// Most graphs of a hierarchy hold a run of consecutive ids: the root always does, a
// clone of the root does, and so does a subgraph whose elements were all made in it
// while nothing else was made. Such a run is kept as its two ends, 8 bytes whatever its
// length, and membership is a range test. Only when an element breaks the run does the
// list keep its ids one by one (a vector) and the ids as a set (IdSet); and the vector
// is also made, once, when a caller asks for it (vector()), and then kept up to date.
//
// Cost: size, at and contains are O(1); append is O(1) amortised; the first vector()
// of a run is O(size). vector() may be called from several threads at once (it makes
// the vector under a lock); a change needs the list to itself.
#ifndef MARVOLA_CORE_ELEMENTLIST_H
#define MARVOLA_CORE_ELEMENTLIST_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace mvl {

// A set of ids kept as a bitset over the word-aligned range from its lowest to its
// highest id, grown at either end on demand.
//
// Cost: contains is one subtraction, one bounds test and one bit test; insert is O(1)
// amortised (growing downwards doubles the range too). Memory: (highest - lowest) / 8
// bytes, whatever the number of ids, so a subgraph whose elements were made in it (and
// so have neighbouring ids) stays small however large the hierarchy is, while one
// holding ids 0 and 10^7 costs 1.25 MB.
class IdSet {
 public:
  bool contains(unsigned int id) const {
    if (id < base) return false;
    const std::size_t word = (id - base) >> 6;
    return word < words.size() && ((words[word] >> (id & 63u)) & 1u) != 0;
  }
  void insert(unsigned int id);

 private:
  // Always a multiple of 64: words[0] holds ids base .. base + 63.
  unsigned int base = 0;
  std::vector<std::uint64_t> words;
};

template <typename T>
class ElementList {
 public:
  ElementList() = default;
  ElementList(const ElementList& other) { *this = other; }
  ElementList& operator=(const ElementList& other) {
    if (this == &other) return *this;
    const bool otherListed = other.listed.load(std::memory_order_acquire);
    // A run is copied as its ends: a clone of a large graph costs nothing more.
    items = otherListed && !other.isRun ? other.items : std::vector<T>();
    first = other.first;
    count = other.count;
    isRun = other.isRun;
    members = other.members;
    listed.store(otherListed && !other.isRun, std::memory_order_release);
    return *this;
  }

  std::size_t size() const { return isRun ? count : items.size(); }
  T at(std::size_t k) const { return isRun ? T(static_cast<unsigned int>(first + k)) : items[k]; }
  bool contains(unsigned int id) const {
    return isRun ? id >= first && std::size_t(id - first) < count : members.contains(id);
  }

  void append(T element) {
    if (isRun && (count == 0 || element.id == first + count)) {
      if (listed.load(std::memory_order_relaxed)) items.push_back(element);
      if (count == 0) first = element.id;
      ++count;
      return;
    }
    if (isRun) leaveRun();
    items.push_back(element);
    members.insert(element.id);
  }
  // Room for `extra` more elements in the vector, when there is one.
  void reserveMore(std::size_t extra) {
    if (!listed.load(std::memory_order_relaxed)) return;
    if (items.capacity() - items.size() >= extra) return;
    // Exactly that for one large batch; at least half again for a run of small ones.
    items.reserve(std::max(items.size() + extra, items.size() + items.size() / 2));
  }

  // The elements as a vector, valid until the list next gains an element.
  const std::vector<T>& vector() const {
    if (!listed.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> lock(listing);
      if (!listed.load(std::memory_order_relaxed)) {
        std::vector<T> made;
        made.reserve(count);
        for (std::size_t k = 0; k < count; ++k) made.push_back(T(static_cast<unsigned int>(first + k)));
        items.swap(made);
        listed.store(true, std::memory_order_release);
      }
    }
    return items;
  }

 private:
  // The run's ids go one by one into the vector and the set.
  void leaveRun() {
    vector();
    IdSet ids;
    for (std::size_t k = 0; k < count; ++k) ids.insert(static_cast<unsigned int>(first + k));
    members = std::move(ids);
    isRun = false;
  }

  // The run [first, first + count) while isRun.
  unsigned int first = 0;
  std::size_t count = 0;
  bool isRun = true;
  // The ids once the run is broken.
  IdSet members;
  // Every element, in order: always once the run is broken, for a run once asked for.
  mutable std::vector<T> items;
  mutable std::atomic<bool> listed{false};
  mutable std::mutex listing;
};

}  // namespace mvl

#endif
