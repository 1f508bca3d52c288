#include <marvola/Elements.h>
#include <marvola/PackedTexts.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace mvl {

namespace {

// The dense range may grow to an id as long as it stays within twice its size, or
// within this many ids whatever its size: small columns never go to the side map.
constexpr std::size_t DENSE_FLOOR = std::size_t(1) << 16;

}  // namespace

PackedTexts::PackedTexts(const PackedTexts& other) : defaultText(other.defaultText) {
  reserve(static_cast<unsigned int>(other.slots.size()));
  for (unsigned int id = other.nextValue(0); id != INVALID_ID; id = other.nextValue(id + 1)) set(id, other.get(id));
}

PackedTexts& PackedTexts::operator=(const PackedTexts& other) {
  if (this != &other) {
    PackedTexts copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::size_t PackedTexts::blockCapacity(std::size_t block) {
  // Small first blocks, so that a property of a few texts stays small.
  return std::min(std::size_t(4096) << std::min<std::size_t>(block, BLOCK_SHIFT), std::size_t(1) << BLOCK_SHIFT);
}

std::string_view PackedTexts::view(const Slot& slot) const {
  if (slot == 0) return defaultText;
  // An inline text is the slot's own low bytes (the machine is little-endian).
  if ((slot & INLINE_FLAG) != 0)
    return std::string_view(reinterpret_cast<const char*>(&slot), std::size_t((slot >> 56) & 0x7));
  const Slot length = slot >> LENGTH_SHIFT;
  const Slot place = slot & PLACE_MASK;
  if (length == LONG_TEXT) return longTexts[std::size_t(place)];
  return std::string_view(blocks[std::size_t(place >> BLOCK_SHIFT)].get() + (place & ((Slot(1) << BLOCK_SHIFT) - 1)),
                          std::size_t(length));
}

const PackedTexts::Slot* PackedTexts::findSlot(unsigned int id) const {
  if (id < slots.size()) return &slots[id];
  if (sparse.empty()) return nullptr;
  const auto found = sparse.find(id);
  return found == sparse.end() ? nullptr : &found->second;
}

std::string_view PackedTexts::get(unsigned int id) const {
  const Slot* slot = findSlot(id);
  return slot == nullptr ? std::string_view(defaultText) : view(*slot);
}

bool PackedTexts::hasValue(unsigned int id) const {
  const Slot* slot = findSlot(id);
  return slot != nullptr && *slot != 0;
}

unsigned int PackedTexts::nextValue(unsigned int from) const {
  for (std::size_t id = from; id < slots.size(); ++id)
    if (slots[id] != 0) return static_cast<unsigned int>(id);
  for (auto it = sparse.lower_bound(from); it != sparse.end(); ++it)
    if (it->second != 0) return it->first;
  return INVALID_ID;
}

void PackedTexts::reserve(unsigned int ids) {
  if (ids <= slots.size()) return;
  // Exactly the room asked for: a doubling would leave up to half the slots unused.
  slots.reserve(ids);
  growTo(ids - 1);
}

std::size_t PackedTexts::memoryUsed() const {
  std::size_t bytes = slots.capacity() * sizeof(Slot) + sparse.size() * (sizeof(Slot) + 48);
  bytes += arenaBytes;
  for (const std::string& text : longTexts) bytes += text.capacity() > 15 ? text.capacity() + 1 : 0;
  return bytes + longTexts.capacity() * sizeof(std::string) + freeLongTexts.capacity() * sizeof(std::uint64_t);
}

bool PackedTexts::growTo(unsigned int id) {
  if (id < slots.size()) return true;
  const std::size_t wanted = std::size_t(id) + 1;
  if (wanted > std::max(2 * slots.size(), DENSE_FLOOR)) return false;
  // A quarter more at a time, not twice as much: a column of rows gains the few ids of
  // the nodes made after them, and a doubling would leave nearly half its slots unused.
  if (wanted > slots.capacity()) slots.reserve(std::max(wanted, slots.size() + slots.size() / 4));
  slots.resize(wanted, 0);
  // Side entries the dense range now covers move into it.
  while (!sparse.empty() && sparse.begin()->first < slots.size()) {
    slots[sparse.begin()->first] = sparse.begin()->second;
    sparse.erase(sparse.begin());
  }
  return true;
}

PackedTexts::Slot* PackedTexts::slotOf(unsigned int id) {
  if (id < slots.size()) return &slots[id];
  if (growTo(id)) return &slots[id];
  return &sparse[id];
}

PackedTexts::Slot PackedTexts::store(std::string_view text) {
  if (text.size() <= 7) {
    Slot slot = INLINE_FLAG | (Slot(0x80 | text.size()) << 56);
    if (!text.empty()) std::memcpy(&slot, text.data(), text.size());
    return slot;
  }
  if (text.size() > MAX_ARENA_TEXT) {
    std::uint64_t index;
    if (!freeLongTexts.empty()) {
      index = freeLongTexts.back();
      longTexts[std::size_t(index)].assign(text.data(), text.size());
      freeLongTexts.pop_back();
    } else {
      longTexts.emplace_back(text.data(), text.size());
      index = longTexts.size() - 1;
    }
    return (LONG_TEXT << LENGTH_SHIFT) | index;
  }
  if (blocks.empty() || lastBlockUsed + text.size() > lastBlockSize) {
    // Never smaller than the text, which is at most MAX_ARENA_TEXT: far below a block's
    // share of the places.
    const std::size_t size = std::max(blockCapacity(blocks.size()), text.size());
    blocks.emplace_back(new char[size]);
    lastBlockSize = size;
    arenaBytes += size;
    lastBlockUsed = 0;
  }
  const Slot place = (Slot(blocks.size() - 1) << BLOCK_SHIFT) | lastBlockUsed;
  std::memcpy(blocks.back().get() + lastBlockUsed, text.data(), text.size());
  lastBlockUsed += text.size();
  arenaLive += text.size();
  return (Slot(text.size()) << LENGTH_SHIFT) | place;
}

void PackedTexts::release(Slot slot) {
  if (slot == 0 || (slot & INLINE_FLAG) != 0) return;
  const Slot length = slot >> LENGTH_SHIFT;
  if (length == LONG_TEXT) {
    const std::uint64_t index = slot & PLACE_MASK;
    std::string().swap(longTexts[std::size_t(index)]);
    freeLongTexts.push_back(index);
    return;
  }
  arenaLive -= std::size_t(length);
  arenaWaste += std::size_t(length);
}

void PackedTexts::set(unsigned int id, std::string_view text) {
  if (id == INVALID_ID) return;
  if (text == std::string_view(defaultText)) {
    Slot* slot = id < slots.size() ? &slots[id] : nullptr;
    if (slot == nullptr) {
      const auto found = sparse.find(id);
      if (found == sparse.end()) return;
      release(found->second);
      sparse.erase(found);
      --valueCount;
      return;
    }
    if (*slot == 0) return;
    release(*slot);
    *slot = 0;
    --valueCount;
    return;
  }
  // The text may lie in this container (a value read from it): stored before the old
  // value is let go, and the slot found after the store, which may grow the slots.
  const Slot fresh = store(text);
  Slot* slot = nullptr;
  try {
    slot = slotOf(id);
  } catch (...) {
    release(fresh);
    throw;
  }
  if (*slot == 0)
    ++valueCount;
  else
    release(*slot);
  *slot = fresh;
  compactIfWasteful();
}

void PackedTexts::setAll(std::string_view text) {
  std::string newDefault(text);
  PackedTexts empty;
  empty.defaultText = std::move(newDefault);
  *this = std::move(empty);
}

void PackedTexts::compactIfWasteful() {
  if (arenaWaste < (std::size_t(1) << BLOCK_SHIFT) || arenaWaste < arenaLive) return;
  // The copy holds the live texts alone; this container is untouched until it is whole.
  PackedTexts compacted(*this);
  *this = std::move(compacted);
}

}  // namespace mvl
