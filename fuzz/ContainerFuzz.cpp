// Drives MutableContainer<std::string> through a random sequence of operations and checks
// every answer against a plain model: a std::map of the ids holding a value of their own,
// the default, and the bounds and representation that the switching rule prescribes,
// recomputed before each set. Any difference, and any line on error(), aborts.
//
// Input: operations one after the other, each an opcode byte and its operands.
//   id     one byte b below 0xF0 is the id b; 0xF0 and above is followed by the id as four
//          little-endian bytes (to reach the ends of the id range, 4294967295 included);
//   value  one byte below 0xF0 picks one of a few fixed texts, so that equal values meet;
//          0xF0 and above is followed by a length byte (taken modulo 64) and that many bytes.
// Opcode (low nibble modulo 9): 0 set(id, value); 1 setAll(value); 2 get(id);
// 3 get(id, flag); 4 findAll(value, true); 5 findAll(value, false); 6 set(id, a reference to
// the container's own value of a second id); 7 setAll(a reference to the container's own
// value of id); 8 check every id of the range and around it. Bit 0x10 makes 4 and 5 walk the
// ids with nextValue, so the boxed values are checked too.
#include "ContainerProbe.h"

#include <marvola/Diagnostics.h>
#include <marvola/IteratorValue.h>
#include <marvola/MutableContainer.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned int NONE = 4294967295u;

void require(bool ok, const char* what, unsigned int id = NONE) {
  if (!ok) {
    std::fprintf(stderr, "container disagrees with its model: %s (id %u)\n", what, id);
    std::abort();
  }
}

// Opens the representation to the checks, through the container's test accessor.
class Probe : public mvltest::ContainerProbe<std::string> {
 public:
  bool inHash() const { return isHash(); }
  bool inVect() const { return isVect(); }
  bool hasQueue() const { return hasVector(); }
  std::size_t queueSize() const { return slots(); }
  unsigned int low() const { return lowBound(); }
  unsigned int high() const { return highBound(); }
  unsigned int kept() const { return numberOfNonDefaultValues(); }
};

struct Model {
  std::map<unsigned int, std::string> values;
  std::string def;
  bool hash = false;
  unsigned int lo = NONE;
  unsigned int hi = NONE;

  const std::string& get(unsigned int i) const {
    auto found = values.find(i);
    return found == values.end() ? def : found->second;
  }

  // The rebuilds take their bounds from the ids that hold a value; an empty hash keeps
  // the upper bound 0 that its scan started from.
  void rebuild(bool toHash) {
    hash = toHash;
    if (values.empty()) {
      lo = NONE;
      hi = toHash ? 0 : NONE;
    } else {
      lo = values.begin()->first;
      hi = values.rbegin()->first;
    }
  }

  void set(unsigned int i, const std::string& v) {
    if (i == NONE) return;
    if (v == def) {
      values.erase(i);
      return;
    }
    const unsigned int a = std::min(i, lo);
    const unsigned int b = std::max(i, hi);
    const double count = static_cast<double>(values.size());
    if (b != NONE && b - a > 9) {
      const double limit = ((b - a) + 1.0) * 0.25;
      if (!hash && limit > count) {
        rebuild(true);
      } else if (hash && count > limit * 1.5) {
        rebuild(false);
      }
    }
    values[i] = v;
    if (!hash && lo == NONE) {
      lo = hi = i;
    } else {
      lo = std::min(lo, i);
      hi = std::max(hi, i);
    }
  }

  void setAll(const std::string& v) {
    values.clear();
    def = v;
    hash = false;
    lo = hi = NONE;
  }

  // The ids findAll must give. The vector walk compares the default slots of its range
  // like any other slot, so "differs from a non-default text" includes them there.
  std::vector<unsigned int> matching(const std::string& v, bool equal) const {
    std::vector<unsigned int> ids;
    if (!hash && !equal && v != def) {
      if (lo != NONE) {
        for (unsigned int id = lo;; ++id) {
          if (get(id) != v) ids.push_back(id);
          if (id == hi) break;
        }
      }
      return ids;
    }
    for (const auto& entry : values) {
      if ((entry.second == v) == equal) ids.push_back(entry.first);
    }
    return ids;
  }
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
  bool more() const { return pos < size; }
  std::uint8_t byte() { return pos < size ? data[pos++] : 0; }

  unsigned int id() {
    const std::uint8_t b = byte();
    if (b < 0xF0) return b;
    unsigned int v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<unsigned int>(byte()) << (8 * k);
    return v;
  }

  std::string value() {
    static const std::string pool[] = {"",         "a", "b", "ab", std::string("a\0b", 3), std::string(40, 'x'),
                                       "\xC3\xA9", "z"};
    const std::uint8_t b = byte();
    if (b < 0xF0) return pool[b % (sizeof(pool) / sizeof(pool[0]))];
    const std::size_t length = byte() % 64;
    std::string text;
    while (text.size() < length && more()) text.push_back(static_cast<char>(byte()));
    return text;
  }

 private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
};

void checkShape(const Probe& c, const Model& m) {
  require(c.numberOfNonDefaultValues() == m.values.size(), "kept count");
  require(c.kept() == m.values.size(), "elementInserted");
  require(c.inHash() == m.hash && c.inVect() == !m.hash, "representation");
  require(c.hasQueue() == !m.hash, "queue present exactly in the vector state");
  require(c.hasMap() == m.hash, "map present exactly in the hash state");
  require(c.low() == m.lo, "minIndex", c.low());
  require(c.high() == m.hi, "maxIndex", c.high());
  if (!m.hash) {
    const std::size_t slots = m.lo == NONE ? 0 : static_cast<std::size_t>(m.hi - m.lo) + 1;
    require(c.queueSize() == slots, "one slot per id of the range");
  }
}

void checkId(const Probe& c, const Model& m, unsigned int id) {
  const std::string& expected = m.get(id);
  const bool own = m.values.count(id) != 0;
  const std::string& plain = c.get(id);
  require(plain == expected, "get", id);
  bool flag = !own;
  const std::string& flagged = c.get(id, flag);
  require(flagged == expected, "get with flag", id);
  require(flag == own, "notDefault flag", id);
  require(&flagged == &plain, "both get forms designate the same string", id);
  // An id without a value of its own reads the one default string itself.
  if (!own) require(&plain == &c.get(NONE), "default slot is the default string", id);
}

void checkAll(const Probe& c, const Model& m) {
  checkShape(c, m);
  for (const auto& entry : m.values) {
    checkId(c, m, entry.first);
    if (entry.first > 0) checkId(c, m, entry.first - 1);
    checkId(c, m, entry.first + 1);
  }
  if (!m.hash && m.lo != NONE) {
    for (unsigned int id = m.lo;; ++id) {
      checkId(c, m, id);
      if (id == m.hi) break;
    }
  }
  for (unsigned int id : {0u, 1u, m.lo, m.hi, m.lo - 1, m.hi + 1, NONE - 1, NONE}) checkId(c, m, id);
}

void checkFind(const Probe& c, const Model& m, const std::string& v, bool equal, bool viaValue) {
  const std::vector<unsigned int> expected = m.matching(v, equal);
  const bool expectNull = equal && v == m.def;
  std::vector<unsigned int> got;
  if (viaValue) {
    std::unique_ptr<mvl::IteratorValue> it(c.values(v, equal));
    require((it == nullptr) == expectNull, "findAllValues null exactly for the default");
    while (it && it->hasNext()) {
      mvl::TypedValueContainer<std::string> box;
      const unsigned int id = it->nextValue(box);
      require(box.value == m.get(id), "nextValue box", id);
      got.push_back(id);
      require(got.size() <= expected.size(), "findAllValues yields too many ids", id);
    }
  } else {
    std::unique_ptr<mvl::Iterator<unsigned int>> it(c.findAll(v, equal));
    require((it == nullptr) == expectNull, "findAll null exactly for the default");
    while (it && it->hasNext()) {
      got.push_back(it->next());
      require(got.size() <= expected.size(), "findAll yields too many ids", got.back());
    }
  }
  if (!m.hash) require(std::is_sorted(got.begin(), got.end()), "vector walk in ascending ids");
  std::sort(got.begin(), got.end());
  require(got == expected, "findAll id set");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream errors;
  mvl::setErrorStream(&errors);
  {
    Input in(data, size);
    Probe c;
    Model m;
    int fullChecks = 0;
    checkShape(c, m);
    while (in.more()) {
      const std::uint8_t op = in.byte();
      switch ((op & 0x0F) % 9) {
        case 0: {
          const unsigned int id = in.id();
          const std::string v = in.value();
          c.set(id, v);
          m.set(id, v);
          break;
        }
        case 1: {
          const std::string v = in.value();
          c.setAll(v);
          m.setAll(v);
          break;
        }
        case 2: {
          const unsigned int id = in.id();
          require(c.get(id) == m.get(id), "get", id);
          break;
        }
        case 3: checkId(c, m, in.id()); break;
        case 4:
        case 5: {
          const std::string v = in.value();
          checkFind(c, m, v, (op & 0x0F) % 9 == 4, (op & 0x10) != 0);
          break;
        }
        case 6: {
          const unsigned int id = in.id();
          const unsigned int from = in.id();
          const std::string v = m.get(from);
          c.set(id, c.get(from));
          m.set(id, v);
          break;
        }
        case 7: {
          const unsigned int from = in.id();
          const std::string v = m.get(from);
          c.setAll(c.get(from));
          m.setAll(v);
          break;
        }
        default:
          if (++fullChecks <= 16) checkAll(c, m);
          break;
      }
      checkShape(c, m);
    }
    checkAll(c, m);
  }
  mvl::setErrorStream(nullptr);
  require(errors.str().empty(), "the container reported an internal error");
  return 0;
}
