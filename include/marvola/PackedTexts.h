// PackedTexts: one byte string for every id from 0 to 4294967294 over a single default,
// laid out for columns of millions of short texts.
//
// Each id of the dense range [0, slots) has one 8-byte slot: a text of up to 7 bytes is
// kept in the slot itself, a longer one in an arena of large blocks that the slot points
// into, and one of more than MAX_ARENA_TEXT bytes in a string of its own. So a column of
// short texts costs 8 bytes a row and no allocation per text, and freeing it frees a
// handful of blocks. An id far beyond the dense range (more than twice its size past
// it) is kept in an ordered side map instead, so that a lone large id costs one entry.
//
// A value equal to the default is never stored: the id then holds no value of its own,
// as in the framework's other containers, and setAll forgets every value.
//
// Texts are byte strings: any byte, NUL included, compared byte for byte.
//
// Cost: get is one load and, for a text beyond 7 bytes, one more (a map look-up for an
// id of the side map); set is O(1) amortised: once overwritten texts fill half the
// arena, one set rebuilds it from the live texts. nextValue walks the dense range, so
// an enumeration costs O(range), as the framework's vector state does. Memory: 8 bytes
// per id of the dense range plus the bytes of the texts beyond 7 bytes, and the texts
// overwritten since the last compaction (at most as many bytes again as the live ones).
//
// \warning The string_view that get answers stays valid only until the next change to
// the container (set, setAll, reserve, destruction): a set may compact the arena.
//
// Reading (get, hasValue, nextValue, the counts) changes nothing and may run on several
// threads at once; a change needs the container to itself.
#ifndef MARVOLA_PACKEDTEXTS_H
#define MARVOLA_PACKEDTEXTS_H

#include <marvola/SlotArray.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "inline texts are a slot's low bytes");

namespace mvl {

class PackedTexts {
 public:
  // Texts longer than this get a string of their own rather than arena room.
  static constexpr std::size_t MAX_ARENA_TEXT = std::size_t(1) << 16;

  PackedTexts() = default;
  PackedTexts(const PackedTexts& other);
  PackedTexts& operator=(const PackedTexts& other);
  PackedTexts(PackedTexts&&) noexcept = default;
  PackedTexts& operator=(PackedTexts&&) noexcept = default;
  ~PackedTexts() = default;

  // The text of `id`: its own, else the default.
  std::string_view get(unsigned int id) const;
  // Whether `id` holds a text of its own.
  bool hasValue(unsigned int id) const;
  // Id `id` takes `text`; a text equal to the default returns it to the default.
  // \note INVALID_ID (4294967295) holds no value: a set with it is ignored.
  void set(unsigned int id, std::string_view text);
  // Every id takes `text`, which becomes the default; every value is released. `text`
  // may point into this container.
  void setAll(std::string_view text);
  const std::string& defaultValue() const { return defaultText; }
  // The number of ids holding a text of their own, kept, not counted.
  unsigned int numberOfValues() const { return valueCount; }
  // The lowest id at or above `from` holding a text of its own, or INVALID_ID.
  unsigned int nextValue(unsigned int from) const;
  // Makes room for the ids below `ids`, so that filling them moves no slot.
  void reserve(unsigned int ids);
  // The bytes held beyond the object itself (slots, arena, long strings, side map).
  std::size_t memoryUsed() const;

 private:
  // A slot: 0 is "the default"; the top bit set means inline (top byte 0x80 | length,
  // the bytes in the low 7 bytes); else the low 40 bits place the text (in the arena,
  // or in `longTexts` when the length field is LONG_TEXT) and the next 23 its length.
  using Slot = std::uint64_t;
  static constexpr Slot INLINE_FLAG = Slot(1) << 63;
  static constexpr unsigned LENGTH_SHIFT = 40;
  static constexpr Slot PLACE_MASK = (Slot(1) << LENGTH_SHIFT) - 1;
  static constexpr Slot LONG_TEXT = (Slot(1) << 23) - 1;
  // Arena blocks: block k starts at place k << BLOCK_SHIFT and holds blockCapacity(k)
  // bytes, or the one text that needs more; a text never spans two blocks.
  static constexpr unsigned BLOCK_SHIFT = 20;
  static_assert(MAX_ARENA_TEXT <= (std::size_t(1) << BLOCK_SHIFT), "a text fits a block's places");

  static std::size_t blockCapacity(std::size_t block);
  // `slot` is one of the container's own: an inline text is viewed in place.
  std::string_view view(const Slot& slot) const;
  // A slot for `text`, storing its bytes where it needs room.
  Slot store(std::string_view text);
  // Lets go of what `slot` holds besides itself.
  void release(Slot slot);
  Slot* slotOf(unsigned int id);
  const Slot* findSlot(unsigned int id) const;
  // Makes the dense range reach `id` when that keeps it dense enough; moves the side
  // map's entries that it then covers.
  bool growTo(unsigned int id);
  // Rebuilds the arena from the live texts alone, once overwritten texts fill half.
  void compactIfWasteful();

  std::string defaultText;
  // Grown in place (SlotArray.h): a column's slots are most of its memory.
  SlotArray<Slot> slots;
  std::map<unsigned int, Slot> sparse;
  std::vector<std::unique_ptr<char[]>> blocks;
  // Bytes used in the last block, its size, and the size of all blocks together.
  std::size_t lastBlockUsed = 0;
  std::size_t lastBlockSize = 0;
  std::size_t arenaBytes = 0;
  std::size_t arenaLive = 0;
  std::size_t arenaWaste = 0;
  std::vector<std::string> longTexts;
  std::vector<std::uint64_t> freeLongTexts;
  unsigned int valueCount = 0;
};

}  // namespace mvl

#endif
