// The value container gives back every block it takes: whatever mix of sets, resets,
// switches and setAll it went through, destroying it leaves the heap as it found it.
// Blocks are counted by replacing the global allocation functions of this program, so
// the check holds in builds without the leak checker too.
#include "ContainerProbe.h"

#include <marvola/Diagnostics.h>
#include <marvola/MutableContainer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <string>

namespace {
std::atomic<long> liveBlocks{0};
}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  ++liveBlocks;
  return block;
}

// Once inlined into a delete expression, GCC takes this free for a mismatch with the
// new expression, though the block came from the malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  --liveBlocks;
  std::free(block);
}
#pragma GCC diagnostic pop

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

using mvltest::ContainerProbe;
using mvltest::Representation;

const std::string LONG_A = "a value long enough to need a block of its own";
const std::string LONG_B = "another value long enough to need a block of its own";

struct Scenario {
  const char* name;
  std::function<void(ContainerProbe<std::string>&)> run;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class ContainerOwnership : public ::testing::TestWithParam<Scenario> {};

TEST_P(ContainerOwnership, DestructionGivesBackEveryBlock) {
  // Pinned in each representation, then free to switch by itself.
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode == 0 ? "VECT" : mode == 1 ? "HASH" : "switching");
    const long before = liveBlocks.load();
    {
      ContainerProbe<std::string> c;
      if (mode == 0) c.pin(Representation::VECT);
      if (mode == 1) c.pin(Representation::HASH);
      GetParam().run(c);
    }
    EXPECT_EQ(liveBlocks.load(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ContainerOwnership,
    ::testing::Values(
        Scenario{"Overwrites",
                 [](ContainerProbe<std::string>& c) {
                   for (unsigned int i = 0; i < 40; ++i) c.set(i % 7, i % 2 == 0 ? LONG_A : LONG_B);
                 }},
        Scenario{"ResetsToTheDefault",
                 [](ContainerProbe<std::string>& c) {
                   for (unsigned int i = 0; i < 50; ++i) c.set(i * 3, LONG_A);
                   for (unsigned int i = 0; i < 150; ++i) c.set(i, "");
                   c.set(7, LONG_B);
                 }},
        Scenario{"SparseThenDense",
                 [](ContainerProbe<std::string>& c) {
                   c.set(0, LONG_A);
                   c.set(5000, LONG_B);
                   for (unsigned int i = 1; i < 5000; ++i) c.set(i, i % 5 == 0 ? "" : LONG_A);
                 }},
        Scenario{"SetAllFromStoredValues",
                 [](ContainerProbe<std::string>& c) {
                   c.set(3, LONG_A);
                   c.set(900, LONG_B);
                   c.setAll(c.get(900));
                   c.set(4, LONG_A);
                   c.setAll(c.get(0));
                   c.set(5, c.get(5));
                 }},
        Scenario{"ExplicitSwitches",
                 [](ContainerProbe<std::string>& c) {
                   for (unsigned int i = 10; i < 30; i += 2) c.set(i, LONG_A);
                   for (int round = 0; round < 3; ++round) {
                     if (c.isVect())
                       c.toHash();
                     else
                       c.toVect();
                     c.set(static_cast<unsigned int>(31 + round), LONG_B);
                   }
                 }},
        Scenario{"SetInAnImpossibleState",
                 [](ContainerProbe<std::string>& c) {
                   std::ostream discard(nullptr);
                   mvl::setErrorStream(&discard);
                   c.set(0, LONG_A);
                   c.breakState();
                   c.set(1, LONG_B);
                   c.set(40, LONG_B);
                   c.restoreState();
                   mvl::setErrorStream(nullptr);
                 }}),
    [](const ::testing::TestParamInfo<Scenario>& param) { return std::string(param.param.name); });

}  // namespace
