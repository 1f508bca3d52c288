// A container whose operation meets an allocation failure: the failure reaches the
// caller, and the container is left valid, destructible and holding what it held, in
// the representation it was in. Each case fails the k-th allocation made inside one
// operation, for every k until the operation needs fewer.
#include "ContainerProbe.h"

#include <marvola/MutableContainer.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>

namespace {

// Allocations left before the one that fails; negative: none fails.
long allocationsBeforeFailure = -1;

void* allocate(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using mvltest::ContainerProbe;
using Container = ContainerProbe<std::string>;

// Long texts, so that every copy of a value is an allocation of its own.
std::string text(unsigned int id) { return "value number " + std::to_string(id) + " of the container"; }

struct AllocationCase {
  const char* name;
  // Fills the container; it must then be in the representation `hashBefore` says.
  std::function<void(Container&)> prepare;
  bool hashBefore;
  // The operation, which makes at least one allocation.
  std::function<void(Container&)> operation;
  // Whether a failure may leave the other representation: a set that switched and then
  // failed to store its value.
  bool maySwitch = false;
};

void fill(Container& c, unsigned int from, unsigned int to, unsigned int step = 1) {
  for (unsigned int id = from; id <= to; id += step) c.set(id, text(id));
}

// Ids 0 and 40 make a hash; fifteen more ids in between are just too few to switch back.
void hashNearTheSwitch(Container& c) {
  c.set(0, text(0));
  c.set(40, text(40));
  fill(c, 1, 14);
}

const AllocationCase kCases[] = {
    {"VectorToHash", [](Container& c) { fill(c, 0, 20); }, false, [](Container& c) { c.toHash(); }},
    {"HashToVector", [](Container& c) { fill(c, 0, 2000, 100); }, true, [](Container& c) { c.toVect(); }},
    {"SetSwitchingToHash", [](Container& c) { fill(c, 0, 20); }, false, [](Container& c) { c.set(5000, text(5000)); },
     true},
    {"SetSwitchingToVector", hashNearTheSwitch, true, [](Container& c) { c.set(15, text(15)); }, true},
    {"SetGrowingTheVector", [](Container& c) { fill(c, 10, 20); }, false, [](Container& c) { c.set(3, text(3)); }},
    {"SetIntoTheHash", [](Container& c) { fill(c, 0, 2000, 100); }, true, [](Container& c) { c.set(7, text(7)); }},
    {"SetAllFromTheVector", [](Container& c) { fill(c, 0, 20); }, false, [](Container& c) { c.setAll(text(99)); }},
    {"SetAllFromTheHash", [](Container& c) { fill(c, 0, 2000, 100); }, true, [](Container& c) { c.setAll(text(99)); }},
};

// What a container holds, read through its public operations only.
std::map<unsigned int, std::string> contentsOf(const Container& c, unsigned int highestId) {
  std::map<unsigned int, std::string> values;
  for (unsigned int id = 0; id <= highestId; ++id) {
    bool own = false;
    const std::string& value = c.get(id, own);
    if (own) values[id] = value;
  }
  return values;
}

class ContainerAllocationTest : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(ContainerAllocationTest, AFailedAllocationLeavesTheContainerAsItWas) {
  const AllocationCase& c = GetParam();
  const unsigned int highestId = 6000;
  bool everFailed = false;
  for (long k = 0; k < 8; ++k) {
    SCOPED_TRACE("failing allocation " + std::to_string(k));
    std::unique_ptr<Container> container(new Container());
    c.prepare(*container);
    ASSERT_EQ(container->isHash(), c.hashBefore);
    const std::map<unsigned int, std::string> before = contentsOf(*container, highestId);
    const unsigned int kept = container->numberOfNonDefaultValues();

    bool failed = false;
    allocationsBeforeFailure = k;
    try {
      c.operation(*container);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    allocationsBeforeFailure = -1;
    if (!failed) break;  // the operation needs fewer than k + 1 allocations
    everFailed = true;

    if (!c.maySwitch) {
      EXPECT_EQ(container->isHash(), c.hashBefore);
    }
    EXPECT_EQ(container->hasVector(), container->isVect());
    EXPECT_EQ(container->hasMap(), container->isHash());
    EXPECT_EQ(contentsOf(*container, highestId), before);
    EXPECT_EQ(container->numberOfNonDefaultValues(), kept);
    EXPECT_EQ(container->get(highestId + 1), "");

    // Still usable: the operation now succeeds, and the container switches as before.
    c.operation(*container);
    container->set(1, text(1));
    EXPECT_EQ(container->get(1), text(1));
    container.reset();  // the sanitizers see a double release or a leak here
  }
  EXPECT_TRUE(everFailed) << "the operation made no allocation";
}

INSTANTIATE_TEST_SUITE_P(Operations, ContainerAllocationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AllocationCase>& param) { return param.param.name; });

// The switch that a failure interrupted is made again by a later set: the rule is not
// left switched off.
TEST(ContainerAllocation, SwitchingGoesOnAfterAFailedSwitch) {
  Container container;
  fill(container, 0, 20);
  allocationsBeforeFailure = 0;
  EXPECT_THROW(container.set(5000, text(5000)), std::bad_alloc);
  allocationsBeforeFailure = -1;
  ASSERT_TRUE(container.isVect());
  container.set(5000, text(5000));
  EXPECT_TRUE(container.isHash());
  EXPECT_EQ(container.get(5000), text(5000));
  EXPECT_EQ(container.numberOfNonDefaultValues(), 22u);
}

}  // namespace
