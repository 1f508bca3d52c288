// Feeds arbitrary bytes to the binary stream readers: StringType::readb and a
// StringProperty's readNodeValue, readNodeDefaultValue, readEdgeValue and
// readEdgeDefaultValue, each reading value after value from the same stream until a read
// fails. Every answer is checked against an independent decoding of the format (a 4-byte
// little-endian length, then that many bytes); a failed read must change nothing, no read
// may notify, and no allocation made during a read may exceed twice the input plus a
// small constant, whatever length prefix the bytes claim.
//
// Input: one mode byte, then the stream. Mode bit 0 picks a non-seekable stream that
// hands out its bytes a few at a time (bits 1-2: 1, 3, 7 or 4096 bytes per refill) in
// place of a string stream; bits 3-7 vary the elements read into.
#include <marvola/Observable.h>
#include <marvola/PropertyTypes.h>
#include <marvola/StringProperty.h>

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr unsigned int NONE = 4294967295u;
// Room for the reader's own bounded chunk and the string's growth policy.
constexpr std::size_t ALLOCATION_SLACK = 256 * 1024;

bool armed = false;
std::size_t largest = 0;

void onMalloc(const volatile void*, std::size_t size) {
  if (armed && size > largest) largest = size;
}
void onFree(const volatile void*) {}

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "stream reader check failed: %s\n", what);
    std::abort();
  }
}

// Hands out its bytes at most `refill` at a time and cannot seek or tell its size, like a
// pipe: a reader cannot learn from it how much is left.
class TrickleBuffer : public std::streambuf {
 public:
  TrickleBuffer(const char* begin, const char* end, std::size_t refill) : next(begin), end(end), refill(refill) {}

 protected:
  int_type underflow() override {
    if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (next == end) return traits_type::eof();
    const std::size_t n = std::min(refill, static_cast<std::size_t>(end - next));
    char* start = const_cast<char*>(next);
    setg(start, start, start + n);
    next += n;
    return traits_type::to_int_type(*gptr());
  }

 private:
  const char* next;
  const char* end;
  std::size_t refill;
};

// A fresh stream over the same bytes for every reader.
class Source {
 public:
  Source(const std::string& bytes, std::uint8_t mode) {
    static const std::size_t refills[] = {1, 3, 7, 4096};
    if ((mode & 1) != 0) {
      trickle.reset(new TrickleBuffer(bytes.data(), bytes.data() + bytes.size(), refills[(mode >> 1) & 3]));
      stream.reset(new std::istream(trickle.get()));
    } else {
      stream.reset(new std::istringstream(bytes));
    }
  }
  std::istream& get() { return *stream; }

 private:
  std::unique_ptr<TrickleBuffer> trickle;
  std::unique_ptr<std::istream> stream;
};

// The format decoded by hand: the value at `offset`, or false when the bytes run short.
bool decode(const std::string& bytes, std::size_t& offset, std::string& value) {
  if (bytes.size() - offset < 4) return false;
  std::uint32_t length = 0;
  for (int k = 0; k < 4; ++k)
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + k])) << (8 * k);
  if (bytes.size() - offset - 4 < length) return false;
  value.assign(bytes, offset + 4, length);
  offset += 4 + static_cast<std::size_t>(length);
  return true;
}

template <typename Read>
bool measured(std::size_t inputSize, Read read) {
  largest = 0;
  armed = true;
  const bool ok = read();
  armed = false;
  require(largest <= 2 * inputSize + ALLOCATION_SLACK, "an allocation larger than the input allows");
  return ok;
}

class Counter : public mvl::Observable {
 public:
  void treatEvent(const mvl::Event&) override { ++events; }
  void treatEvents(const std::vector<mvl::Event>& batch) override { events += batch.size(); }
  std::size_t events = 0;
};

// What one side (nodes or edges) of the property must hold.
struct SideModel {
  std::string def;
  std::map<unsigned int, std::string> own;

  const std::string& get(unsigned int id) const {
    auto found = own.find(id);
    return found == own.end() ? def : found->second;
  }
  void set(unsigned int id, const std::string& v) {
    if (id == NONE) return;
    if (v == def) {
      own.erase(id);
    } else {
      own[id] = v;
    }
  }
};

const unsigned int WATCHED[] = {0, 1, 2, 3, 4, 1000, 70000, 4294967294u, NONE};

struct Fixture {
  Counter counter;
  mvl::StringProperty prop{nullptr, "fuzzed"};
  SideModel nodes;
  SideModel edges;

  Fixture() {
    prop.setAllNodeValue("node default");
    prop.setAllEdgeValue("edge default");
    nodes.def = "node default";
    edges.def = "edge default";
    const char* texts[] = {"zero", "", "two", "node default", "\xC3\xA9"};
    for (unsigned int k = 0; k < 5; ++k) {
      prop.setNodeValue(mvl::node(k), texts[k]);
      nodes.set(k, texts[k]);
      prop.setEdgeValue(mvl::edge(k), texts[4 - k]);
      edges.set(k, texts[4 - k]);
    }
    prop.setNodeValue(mvl::node(1000), "far");
    nodes.set(1000, "far");
    prop.addListener(&counter);
  }

  void check() const {
    require(prop.getNodeDefaultValue() == nodes.def, "node default");
    require(prop.getEdgeDefaultValue() == edges.def, "edge default");
    require(prop.numberOfNonDefaultValuatedNodes(nullptr) == nodes.own.size(), "count of non-default nodes");
    require(prop.numberOfNonDefaultValuatedEdges(nullptr) == edges.own.size(), "count of non-default edges");
    for (unsigned int id : WATCHED) {
      require(prop.getNodeValue(mvl::node(id)) == nodes.get(id), "node value");
      require(prop.getEdgeValue(mvl::edge(id)) == edges.get(id), "edge value");
    }
    for (const auto& entry : nodes.own)
      require(prop.getNodeValue(mvl::node(entry.first)) == entry.second, "node value");
    for (const auto& entry : edges.own)
      require(prop.getEdgeValue(mvl::edge(entry.first)) == entry.second, "edge value");
    require(counter.events == 0, "a stream read made a notification");
  }
};

void fuzzTraits(const std::string& bytes, std::uint8_t mode) {
  Source source(bytes, mode);
  std::size_t offset = 0;
  std::string value = "kept on failure";
  for (;;) {
    std::string expected;
    const bool expectOk = decode(bytes, offset, expected);
    const std::string before = value;
    const bool ok = measured(bytes.size(), [&] { return mvl::StringType::readb(source.get(), value); });
    require(ok == expectOk, "readb answer");
    if (!ok) {
      require(value == before, "failed readb changed its destination");
      return;
    }
    require(value == expected, "readb value");
    std::ostringstream back;
    mvl::StringType::writeb(back, value);
    require(back.str() == bytes.substr(offset - 4 - value.size(), 4 + value.size()), "writeb gives back the bytes");
  }
}

void fuzzProperty(const std::string& bytes, std::uint8_t mode, bool edges, bool defaults) {
  Fixture f;
  f.check();
  SideModel& side = edges ? f.edges : f.nodes;
  Source source(bytes, mode);
  std::size_t offset = 0;
  for (unsigned int round = 0;; ++round) {
    const unsigned int id = WATCHED[(round + (mode >> 3)) % (sizeof(WATCHED) / sizeof(WATCHED[0]))];
    std::string expected;
    const bool expectOk = decode(bytes, offset, expected);
    std::istream& iss = source.get();
    const bool ok = measured(bytes.size(), [&] {
      if (defaults) return edges ? f.prop.readEdgeDefaultValue(iss) : f.prop.readNodeDefaultValue(iss);
      return edges ? f.prop.readEdgeValue(iss, mvl::edge(id)) : f.prop.readNodeValue(iss, mvl::node(id));
    });
    require(ok == expectOk, "property read answer");
    if (ok) {
      if (defaults) {
        side.def = expected;
        side.own.clear();
      } else {
        side.set(id, expected);
      }
    }
    f.check();
    if (!ok) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzzTraits(bytes, mode);
  fuzzProperty(bytes, mode, false, false);
  fuzzProperty(bytes, mode, false, true);
  fuzzProperty(bytes, mode, true, false);
  fuzzProperty(bytes, mode, true, true);
  return 0;
}
