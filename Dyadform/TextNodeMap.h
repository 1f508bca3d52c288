#ifndef DYADFORM_TEXTNODEMAP_H
#define DYADFORM_TEXTNODEMAP_H

#include <marvola/Elements.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform_plugin {

// A hash map from text to node, for the run's value-nodes: open addressing with linear
// probing over one array of slots, each holding the text's full hash, its node, and the
// text itself when it has at most INLINE_TEXT bytes (longer texts are kept aside). A
// look-up of a short text reads one slot; a chained std::unordered_map reads a bucket,
// the node before the entry and the entry: three dependent cache misses per look-up once
// a part has more texts than the caches hold, which was most of a large run's time.
//
// Texts are never removed. Memory: 32 bytes per slot, with at least two slots per text,
// plus the texts longer than INLINE_TEXT.
class TextNodeMap {
 public:
  static constexpr std::size_t INLINE_TEXT = 16;

  static std::uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>()(text); }

  // The node held for `text`, or null. The pointer lasts until the next emplace.
  const mvl::node* find(std::string_view text) const { return find(text, hashOf(text)); }
  // The same, given the text's hashOf.
  const mvl::node* find(std::string_view text, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash & mask(); slots_[i].size != EMPTY; i = (i + 1) & mask()) {
      const Slot& slot = slots_[i];
      if (slot.hash == hash && textOf(slot) == text) return &slot.node;
    }
    return nullptr;
  }

  // Enters `text` with `n`; the map must not hold `text` yet.
  void emplace(std::string_view text, mvl::node n) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    Slot slot;
    slot.hash = hashOf(text);
    slot.node = n;
    if (text.size() <= INLINE_TEXT) {
      slot.size = static_cast<std::uint32_t>(text.size());
      text.copy(slot.chars, text.size());
    } else {
      slot.size = LONG_TEXT;
      slot.longText = static_cast<std::uint32_t>(longTexts_.size());
      longTexts_.emplace_back(text);
    }
    place(slot);
    ++count_;
  }

  std::size_t size() const { return count_; }

  // Starts bringing the slot where a look-up of a text of this hashOf begins into the
  // cache, so that the look-up, made a little later, finds it there.
  void prefetch(std::uint64_t hash) const {
#if defined(__GNUC__)
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask()]);
#else
    (void)hash;  // only a hint: without the builtin, look-ups just wait longer
#endif
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t size = EMPTY;  // the inline text's length, LONG_TEXT, or EMPTY
    mvl::node node;
    union {
      char chars[INLINE_TEXT];
      std::uint32_t longText;  // index in longTexts_
    };
  };
  static_assert(sizeof(Slot) == 32, "two slots per cache line");
  static constexpr std::uint32_t EMPTY = UINT32_MAX;
  static constexpr std::uint32_t LONG_TEXT = UINT32_MAX - 1;
  static constexpr std::size_t FIRST_SLOTS = 16;

  std::size_t mask() const { return slots_.size() - 1; }

  std::string_view textOf(const Slot& slot) const {
    if (slot.size == LONG_TEXT) return longTexts_[slot.longText];
    return std::string_view(slot.chars, slot.size);
  }

  void place(const Slot& entry) {
    std::size_t i = entry.hash & mask();
    while (slots_[i].size != EMPTY) i = (i + 1) & mask();
    slots_[i] = entry;
  }

  // Doubles the slots (a power of two) and re-enters every text from its kept hash.
  void grow() {
    std::vector<Slot> old(slots_.empty() ? FIRST_SLOTS : 2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old)
      if (slot.size != EMPTY) place(slot);
  }

  std::vector<Slot> slots_;
  std::vector<std::string> longTexts_;
  std::size_t count_ = 0;
};

}  // namespace dyadform_plugin

#endif
