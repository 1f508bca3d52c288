// StringCells: the room in which one value container keeps its strings. A string object
// of the container lives in a cell of a large block rather than in a heap block of its
// own, which saves the allocator's bookkeeping on every value (16 bytes of a 48-byte
// block for a short string) and lets the container's destruction give back a few
// blocks instead of one block per value.
//
// A cell stays where it is until it is given back, so a string in it never moves: the
// references the container hands out stay valid as they always have.
//
// Cost: take and give are O(1) (a free list, else the next cell of the last block; a
// new block, twice the size of the one before up to MAX_BLOCK_CELLS, when that is full).
// Not for sharing between threads: like its container, one thread at a time.
#ifndef MARVOLA_STRINGCELLS_H
#define MARVOLA_STRINGCELLS_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace mvl {

class StringCells {
 public:
  static constexpr std::size_t FIRST_BLOCK_CELLS = 8;
  static constexpr std::size_t MAX_BLOCK_CELLS = std::size_t(1) << 14;

  StringCells() = default;
  StringCells(const StringCells&) = delete;
  StringCells& operator=(const StringCells&) = delete;
  // Frees the blocks: whatever is left in a cell is not destroyed.
  ~StringCells() = default;

  // Room for one std::string, not constructed.
  void* take() {
    if (freeCells != nullptr) {
      FreeCell* cell = freeCells;
      freeCells = cell->next;
      return cell;
    }
    if (used == blockCells) newBlock();
    return &blocks.back()[used++];
  }
  // Takes back a cell whose string has been destroyed.
  void give(void* cell) noexcept {
    FreeCell* freed = static_cast<FreeCell*>(cell);
    freed->next = freeCells;
    freeCells = freed;
  }

 private:
  struct alignas(std::string) Cell {
    unsigned char bytes[sizeof(std::string)];
  };
  struct FreeCell {
    FreeCell* next;
  };
  static_assert(sizeof(FreeCell) <= sizeof(Cell), "a free cell holds its link");

  void newBlock() {
    const std::size_t cells = blocks.empty() ? FIRST_BLOCK_CELLS : std::min(2 * blockCells, MAX_BLOCK_CELLS);
    // The list has room before the block is made, so that nothing is lost if either fails.
    blocks.reserve(blocks.size() + 1);
    blocks.emplace_back(new Cell[cells]);
    blockCells = cells;
    used = 0;
  }

  std::vector<std::unique_ptr<Cell[]>> blocks;
  std::size_t blockCells = 0;  // cells of the last block
  std::size_t used = 0;        // cells of the last block handed out at least once
  FreeCell* freeCells = nullptr;
};

}  // namespace mvl

#endif
