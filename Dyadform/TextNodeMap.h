#ifndef DYADFORM_TEXTNODEMAP_H
#define DYADFORM_TEXTNODEMAP_H

#include <marvola/Elements.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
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
// The slots are aligned to their size, so a slot never straddles two cache lines and
// one prefetch brings in all of it. The hash and the comparison of short texts are
// inlined word loads: a run hashes every text twice and compares it once per pass,
// and a call into the library's byte routines for a text of a dozen bytes cost more
// than the work.
//
// Texts are never removed. Memory: 32 bytes per slot, with at least two slots per text,
// plus the texts longer than INLINE_TEXT.
class TextNodeMap {
 public:
  static constexpr std::size_t INLINE_TEXT = 16;

  // A 64-bit hash whose low bits (the ones a slot index takes) depend on every byte and on
  // the length. Each word enters through steps that are one-to-one in it, so texts of one
  // length that differ in a single word never share a hash. Fixed, like the standard
  // library's: the same text hashes alike in every run.
  static std::uint64_t hashOf(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t h = SEED ^ (static_cast<std::uint64_t>(n) * K2);
    for (; n > 16; p += 16, n -= 16) h = step(step(h, load64(p)), load64(p + 8));
    std::uint64_t a = 0, b = 0;
    if (n >= 8) {
      a = load64(p);
      b = load64(p + n - 8);
    } else if (n >= 4) {
      a = load32(p);
      b = load32(p + n - 4);
    } else if (n > 0) {
      a = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
          (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n >> 1])) << 8) |
          static_cast<unsigned char>(p[n - 1]);
    }
    // The two words are multiplied side by side, not one after the other: the hash is on
    // the path of every look-up, and its latency is what a look-up waits for.
    const std::uint64_t x = step(h, a);
    const std::uint64_t y = step(h ^ K2, b);
    const std::uint64_t z = (x ^ (y << 1 | y >> 63)) * K2;
    return z ^ (z >> 29);
  }

  // The node held for `text`, or null. The pointer lasts until the next emplace.
  const mvl::node* find(std::string_view text) const { return find(text, hashOf(text)); }
  // The same, given the text's hashOf.
  const mvl::node* find(std::string_view text, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash & mask(); slots_[i].size != EMPTY; i = (i + 1) & mask()) {
      const Slot& slot = slots_[i];
      if (slot.hash == hash && holds(slot, text)) return &slot.node;
    }
    return nullptr;
  }

  // Enters `text` with `n`; the map must not hold `text` yet.
  void emplace(std::string_view text, mvl::node n) { emplace(text, n, hashOf(text)); }
  // The same, given the text's hash: its hashOf, or any value the look-ups of the text
  // are given too.
  void emplace(std::string_view text, mvl::node n, std::uint64_t hash) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    Slot slot;
    slot.hash = hash;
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
  struct alignas(32) Slot {
    std::uint64_t hash = 0;
    std::uint32_t size = EMPTY;  // the inline text's length, LONG_TEXT, or EMPTY
    mvl::node node;
    union {
      char chars[INLINE_TEXT];
      std::uint32_t longText;  // index in longTexts_
    };
  };
  static_assert(sizeof(Slot) == 32 && alignof(Slot) == 32, "two slots per cache line, none across two");
  static constexpr std::uint32_t EMPTY = UINT32_MAX;
  static constexpr std::uint32_t LONG_TEXT = UINT32_MAX - 1;
  static constexpr std::size_t FIRST_SLOTS = 16;

  static constexpr std::uint64_t SEED = 0x243F6A8885A308D3ull;
  static constexpr std::uint64_t K1 = 0xA0761D6478BD642Full;
  static constexpr std::uint64_t K2 = 0xE7037ED1A0B428DBull;

  static std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static std::uint64_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  // One-to-one in `word` for a given `h` and in `h` for a given word; the shift brings the
  // product's high bits, which every bit of both reaches, down to the low ones.
  static std::uint64_t step(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * K1;
    return h ^ (h >> 32);
  }

  // Whether `slot` holds exactly `text`. A short text is compared with a few word loads
  // from both ends (they overlap for lengths that are not a multiple of the word).
  bool holds(const Slot& slot, std::string_view text) const {
    if (slot.size == LONG_TEXT) return longTexts_[slot.longText] == text;
    const std::size_t n = text.size();
    if (slot.size != n) return false;
    const char* a = slot.chars;
    const char* b = text.data();
    if (n >= 8) return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
    if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  std::size_t mask() const { return slots_.size() - 1; }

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
