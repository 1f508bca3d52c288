// The command's whole path on arbitrary bytes: the CSV reader, the table graph, the run
// of the plugin (loaded through the registry from the build tree, as the command loads
// it) and every writer, each writing to memory. A table the reader refuses must come
// with a message that names its place; a table it takes must give a two-part graph with
// one node per distinct text of each part and one edge per row; every XML output must be
// well-formed for expat with those node and edge counts, and the JSON output must be
// valid JSON.
//
// Input: one option byte, then the table. Option bits 0-1 pick the delimiter (comma,
// tab, semicolon, bar); bits 2-3, 4-5 and 6-7 pick the columns of part 1, part 2 and the
// edge value (modulo the number of columns; for the edge, 3 picks "viewMetric").
#include "input/CsvTable.h"
#include "host/TableGraph.h"
#include "output/OutputFile.h"
#include "output/Writers.h"

#include <marvola/Elements.h>
#include <marvola/Iterator.h>
#include <marvola/PropertyInterface.h>

#include <expat.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

void require(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "command path check failed: %s\n", what.c_str());
    std::abort();
  }
}

// A file that lives in memory only, for the reader's input and the writers' output.
class MemoryFile {
 public:
  MemoryFile() : fd(memfd_create("dyadform-fuzz", 0)) { require(fd >= 0, "memfd_create"); }
  ~MemoryFile() { close(fd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  void fill(const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = write(fd, data + done, size - done);
      require(n > 0, "write to memory");
      done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
  }

  std::string contents() const {
    std::string text;
    char block[65536];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
      const ssize_t n = read(fd, block, sizeof(block));
      require(n >= 0, "read from memory");
      if (n == 0) break;
      text.append(block, static_cast<std::size_t>(n));
    }
    return text;
  }

  const int fd;
};

struct XmlCounts {
  std::size_t nodes = 0;
  std::size_t edges = 0;
};

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char**) {
  XmlCounts* counts = static_cast<XmlCounts*>(user);
  const std::string element(name);
  if (element == "node") ++counts->nodes;
  if (element == "edge") ++counts->edges;
}

XmlCounts parseXml(const std::string& text, const char* format) {
  XmlCounts counts;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &counts);
  XML_SetStartElementHandler(parser, onStart);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  const std::string why = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  const unsigned long line = XML_GetCurrentLineNumber(parser);
  XML_ParserFree(parser);
  require(ok, std::string(format) + " output is not well-formed XML (line " + std::to_string(line) + "): " + why);
  return counts;
}

// A strict JSON syntax check (RFC 8259), recursive descent.
class JsonChecker {
 public:
  explicit JsonChecker(const std::string& text) : s(text) {}
  bool valid() {
    space();
    if (!value(0)) return false;
    space();
    return pos == s.size();
  }

 private:
  bool value(int depth) {
    if (depth > 64 || pos >= s.size()) return false;
    switch (s[pos]) {
      case '{': return members(depth);
      case '[': return elements(depth);
      case '"': return string();
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }
  bool members(int depth) {
    ++pos;
    space();
    if (peek('}')) return true;
    for (;;) {
      space();
      if (pos >= s.size() || s[pos] != '"' || !string()) return false;
      space();
      if (!peek(':')) return false;
      space();
      if (!value(depth + 1)) return false;
      space();
      if (peek('}')) return true;
      if (!peek(',')) return false;
    }
  }
  bool elements(int depth) {
    ++pos;
    space();
    if (peek(']')) return true;
    for (;;) {
      space();
      if (!value(depth + 1)) return false;
      space();
      if (peek(']')) return true;
      if (!peek(',')) return false;
    }
  }
  bool string() {
    ++pos;
    while (pos < s.size()) {
      const unsigned char c = static_cast<unsigned char>(s[pos++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (pos >= s.size()) return false;
        const char e = s[pos++];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k, ++pos)
            if (pos >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[pos]))) return false;
        } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
          return false;
        }
      }
    }
    return false;
  }
  bool number() {
    const std::size_t start = pos;
    peek('-');
    if (peek('0')) {
    } else if (!digits()) {
      return false;
    }
    if (peek('.') && !digits()) return false;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
      ++pos;
      if (!peek('+')) peek('-');
      if (!digits()) return false;
    }
    return pos > start;
  }
  bool digits() {
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    return pos > start;
  }
  bool word(const char* w) {
    const std::string text(w);
    if (s.compare(pos, text.size(), text) != 0) return false;
    pos += text.size();
    return true;
  }
  bool peek(char c) {
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  void space() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
  }

  const std::string& s;
  std::size_t pos = 0;
};

bool validUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    unsigned int cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= text.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// The texts of one column as the plugin reads them: the text form of each row's value.
std::set<std::string> texts(const dyadform::TableGraph& graph, const mvl::PropertyInterface* property) {
  std::set<std::string> seen;
  std::unique_ptr<mvl::Iterator<mvl::node>> it(graph.root->getNodeIterator());
  while (it->hasNext()) seen.insert(property->getNodeStringValue(it->next()));
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string errors;
  dyadform::loadPlugins({MVL_PLUGIN_BUILD_DIR}, errors);
  require(errors.empty(), "loading the plugin: " + errors);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  static const char delimiters[] = {',', '\t', ';', '|'};

  MemoryFile input;
  input.fill(reinterpret_cast<const char*>(data) + 1, size - 1);
  dyadform::CsvOptions options;
  options.delimiter = delimiters[choice & 3];
  dyadform::CsvTable table;
  std::string message;
  if (!dyadform::readCsv(input.fd, "fuzzed.csv", options, table, message)) {
    require(message.compare(0, 11, "fuzzed.csv:") == 0, "a refusal that does not name its place: " + message);
    return 0;
  }
  require(!table.columns.empty(), "a table without columns was taken");
  for (const dyadform::TextColumn& column : table.columns)
    require(column.size() == table.rowCount, "a column with another number of cells than rows");

  dyadform::TableGraph graph;
  if (!dyadform::buildTableGraph(table, std::vector<std::optional<dyadform::ColumnType>>(table.columns.size()), graph,
                                 message)) {
    require(!message.empty(), "a refused table without a message");
    return 0;
  }
  require(graph.root->numberOfNodes() == table.rowCount, "one node per row");
  const std::size_t columns = graph.properties.size();
  require(columns == table.columns.size(), "one property per column");
  mvl::PropertyInterface* part1 = graph.properties[((choice >> 2) & 3) % columns];
  mvl::PropertyInterface* part2 = graph.properties[((choice >> 4) & 3) % columns];
  const unsigned int edgeChoice = (choice >> 6) & 3;
  mvl::PropertyInterface* edgeProperty =
      edgeChoice == 3 ? dyadform::viewMetric(graph) : graph.properties[edgeChoice % columns];
  const std::size_t expectedNodes = texts(graph, part1).size() + texts(graph, part2).size();

  dyadform::FrameworkTwoPartGraph result;
  require(dyadform::runDyadform(graph, part1, part2, edgeProperty, result, message), "the run failed: " + message);
  require(result.edgeCount() == table.rowCount, "one edge per row");
  require(result.nodeCount() == expectedNodes, "one node per distinct text of each part");
  for (std::size_t e = 0; e < result.edgeCount(); ++e) {
    require(result.sources[e] < result.nodeCount() && result.targets[e] < result.nodeCount(), "edge end out of range");
    require(result.nodeParts[result.sources[e]] == 0 && result.nodeParts[result.targets[e]] == 1,
            "an edge that does not go from part 1 to part 2");
  }

  using dyadform::Format;
  for (Format format : {Format::GRAPHML, Format::GEXF, Format::JSON, Format::DOT, Format::CSV, Format::SVG}) {
    if (format == Format::SVG && result.nodeCount() > dyadform::SVG_NODE_LIMIT) continue;
    MemoryFile output;
    {
      dyadform::OutBuffer out(output.fd);
      dyadform::writeGraph(format, result, out);
      require(out.flush(), "writing to memory failed");
    }
    const std::string text = output.contents();
    const char* name = dyadform::formatName(format);
    require(validUtf8(text), std::string(name) + " output is not UTF-8");
    if (format == Format::GRAPHML || format == Format::GEXF) {
      const XmlCounts counts = parseXml(text, name);
      require(counts.nodes == result.nodeCount(), std::string(name) + " node count");
      require(counts.edges == result.edgeCount(), std::string(name) + " edge count");
    } else if (format == Format::SVG) {
      parseXml(text, name);
    } else if (format == Format::JSON) {
      require(JsonChecker(text).valid(), "JSON output is not valid JSON");
    }
  }
  return 0;
}
