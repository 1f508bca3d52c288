#ifndef DYADFORM_TEXTNODEMAP_H
#define DYADFORM_TEXTNODEMAP_H

#include <marvola/Elements.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A hash map from text to node, for the run's value-nodes: open addressing with linear
// probing over one array of slots, each holding the text's full hash, where its text is
// kept, and its node. A look-up reads one slot (its neighbours share the cache line) and,
// only when the hash matches, the kept text. A chained std::unordered_map reads a bucket,
// the node before the entry and the entry: three dependent cache misses per look-up once
// a part has more texts than the caches hold, which is most of a large run's time.
//
// Texts are never removed. Memory: the texts themselves, plus 16 bytes per slot with at
// least two slots per text.
class TextNodeMap {
 public:
  // The node held for `text`, or null. The pointer lasts until the next emplace.
  const mvl::node* find(std::string_view text) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = hashOf(text);
    for (std::size_t i = hash & mask(); slots_[i].text != EMPTY; i = (i + 1) & mask()) {
      const Slot& slot = slots_[i];
      if (slot.hash == hash && texts_[slot.text] == text) return &slot.node;
    }
    return nullptr;
  }

  // Enters `text` with `n`; the map must not hold `text` yet.
  void emplace(std::string_view text, mvl::node n) {
    if (2 * (texts_.size() + 1) > slots_.size()) grow();
    place(Slot{hashOf(text), static_cast<std::uint32_t>(texts_.size()), n});
    texts_.emplace_back(text);
  }

  std::size_t size() const { return texts_.size(); }

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t text;  // index in texts_, or EMPTY
    mvl::node node;
  };
  static constexpr std::uint32_t EMPTY = UINT32_MAX;
  static constexpr std::size_t FIRST_SLOTS = 16;

  static std::uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>()(text); }
  std::size_t mask() const { return slots_.size() - 1; }

  void place(const Slot& entry) {
    std::size_t i = entry.hash & mask();
    while (slots_[i].text != EMPTY) i = (i + 1) & mask();
    slots_[i] = entry;
  }

  // Doubles the slots (a power of two) and re-enters every text from its kept hash.
  void grow() {
    std::vector<Slot> old(slots_.empty() ? FIRST_SLOTS : 2 * slots_.size(), Slot{0, EMPTY, mvl::node()});
    old.swap(slots_);
    for (const Slot& slot : old)
      if (slot.text != EMPTY) place(slot);
  }

  std::vector<Slot> slots_;
  std::vector<std::string> texts_;
};

#endif
