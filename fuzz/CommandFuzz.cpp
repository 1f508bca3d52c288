// The command's whole path on arbitrary bytes, through runPipeline as the command runs
// it: the CSV reader, splitting, the table's typing and graph, the run of the plugin
// (loaded through the registry from the build tree, as the command loads it), merging,
// node attributes, the projection, and every writer, each writing to memory. A table the
// reader refuses must come with a message that names its place; a table it takes must
// give a two-part graph with one node per distinct text of each part and one edge per
// record (one per distinct pair once merged, the projection's own counts once
// projected); every XML output must be well-formed for expat with those node and edge
// counts, and the JSON output must be valid JSON.
//
// Input: three option bytes, then the table.
//   byte 0  bits 0-1 the delimiter (comma, tab, semicolon, bar); bits 2-3, 4-5 and 6-7
//           the columns of part 1, part 2 and the edge value (modulo the number of
//           columns; for the edge, 3 leaves it to its default: the third column, or
//           the framework's viewMetric).
//   byte 1  bits 0-1 the result: as it is, merged, projected on part 1 or on part 2;
//           bits 2-4 the format (modulo 6); bit 5 splits the part-1 column on ';'
//           (bit 6 of byte 2 trims the values); bits 6-7 a node attribute from the
//           edge column: none, first, count-distinct, list.
//   byte 2  bits 0-2 the aggregate (modulo 7); bits 3-4 the projection's weight
//           (modulo 3); bit 5 a minimum weight of 1; bit 7 an estimate instead of
//           writing the projection.
#include "app/Pipeline.h"
#include "host/Plugins.h"
#include "host/TableGraph.h"
#include "input/ByteSource.h"
#include "input/CsvTable.h"
#include "output/ByteSink.h"
#include "output/Writers.h"

#include <marvola/Elements.h>
#include <marvola/Graph.h>
#include <marvola/PropertyInterface.h>

#include <expat.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The texts of one column as the plugin reads them: the text form of each record's
// value (the records are the root's first nodes; the plugin's nodes come after them).
std::set<std::string> texts(const dyadform::TableGraph& graph, const mvl::PropertyInterface* property,
                            std::size_t records) {
  std::set<std::string> seen;
  const std::vector<mvl::node>& nodes = graph.root->nodes();
  for (std::size_t r = 0; r < records && r < nodes.size(); ++r) seen.insert(property->getNodeStringValue(nodes[r]));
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
  if (size < 3) return 0;
  const std::uint8_t choice = data[0], steps = data[1], details = data[2];
  static const char delimiters[] = {',', '\t', ';', '|'};
  const std::string table(reinterpret_cast<const char*>(data) + 3, size - 3);

  // The header first, to name the columns the options pick.
  dyadform::CsvOptions options;
  options.delimiter = delimiters[choice & 3];
  dyadform::CsvTable header;
  std::string message;
  dyadform::MemorySource peek(table, "fuzzed.csv");
  if (!dyadform::readCsv(peek, options, header, message)) {
    require(message.compare(0, 11, "fuzzed.csv:") == 0, "a refusal that does not name its place: " + message);
    return 0;
  }
  const std::size_t columns = header.columns.size();
  require(columns > 0, "a table without columns was taken");
  auto column = [&](unsigned int pick) { return header.columns[pick % columns].name; };

  using dyadform::Format;
  // Every member of each closed set, from its table.
  auto pick = [](const auto& table, unsigned int bits) { return table[bits % table.size()].value; };
  dyadform::Plan plan;
  plan.delimiter = options.delimiter;
  plan.part1 = column((choice >> 2) & 3);
  plan.part2 = column((choice >> 4) & 3);
  if (((choice >> 6) & 3) != 3) plan.edge = column((choice >> 6) & 3);
  plan.format = pick(dyadform::formatTable(), (steps >> 2) & 7);
  const unsigned int result = steps & 3;
  if (result == 1) {
    plan.edges = dyadform::EdgePolicy::MERGE;
    plan.aggregate = pick(dyadform::aggregateTable(), details & 7);
  }
  if (result >= 2) {
    dyadform::ProjectionRequest request;
    request.part = static_cast<unsigned char>(result - 2);
    request.weight = pick(dyadform::projectionWeightTable(), (details >> 3) & 3);
    if (details & 0x20) request.minWeight = 1;
    plan.project = request;
    plan.estimate = (details & 0x80) != 0;
    if (dyadform::formatInfo(plan.format).noProjection != nullptr) plan.format = Format::GRAPHML;
  }
  if (steps & 0x20) {
    plan.splits = {{*plan.part1, ";"}};
    plan.trim = (details & 0x40) != 0;
  }
  if ((steps >> 6) != 0)
    plan.nodeAttributes = {{column((choice >> 6) & 3),
                            pick(dyadform::nodeRuleTable(), (steps >> 6) - 1 + ((details >> 2) & 1)), std::nullopt}};

  dyadform::MemorySource source(table, "fuzzed.csv", 1 + size % 4096);
  dyadform::StringSink graphOut, nodesOut;
  dyadform::PipelineResult run = dyadform::runPipeline(plan, source, {&graphOut, &nodesOut});
  if (!run.ok) {
    require(!run.message.empty(), "a refused run without a message");
    require(graphOut.text.empty() && nodesOut.text.empty(), "a refused run wrote: " + run.message);
    return 0;
  }
  const dyadform::Summary& summary = run.summary;
  const std::size_t records = summary.records.value_or(summary.rows);
  require(summary.edges == records, "one edge per record");
  if (plan.estimate) {
    require(!summary.estimate.empty() && graphOut.text.empty(), "an estimate that wrote or said nothing");
    return 0;
  }

  // The distinct texts of each part, as the plugin read them.
  const dyadform::TableGraph& graph = *run.tableGraph;
  std::size_t part1 = 0, part2 = 0;
  for (std::size_t c = 0; c < graph.names.size(); ++c) {
    if (graph.names[c] == *plan.part1) part1 = c;
    if (graph.names[c] == *plan.part2) part2 = c;
  }
  const std::size_t texts1 = texts(graph, graph.properties[part1], records).size();
  const std::size_t texts2 = texts(graph, graph.properties[part2], records).size();
  require(summary.partNodes[0] == texts1 && summary.partNodes[1] == texts2, "one node per distinct text of each part");
  std::size_t expectedNodes = texts1 + texts2;
  std::uint64_t expectedEdges = summary.mergedEdges.value_or(summary.edges);
  if (summary.projected) {
    expectedNodes = summary.projected->nodes;
    expectedEdges = summary.projected->edges;
    require(expectedNodes == (result == 2 ? texts1 : texts2), "the projection has the nodes of its part");
  }
  require(summary.repeatedPairs <= summary.edges, "more repeated pairs than edges");

  const std::string& text = graphOut.text;
  const char* name = dyadform::formatName(plan.format);
  require(validUtf8(text), std::string(name) + " output is not UTF-8");
  require(validUtf8(nodesOut.text), "the node list is not UTF-8");
  if (plan.format == Format::GRAPHML || plan.format == Format::GEXF) {
    const XmlCounts counts = parseXml(text, name);
    require(counts.nodes == expectedNodes, std::string(name) + " node count");
    require(counts.edges == expectedEdges, std::string(name) + " edge count");
  } else if (plan.format == Format::SVG) {
    parseXml(text, name);
  } else if (plan.format == Format::JSON) {
    require(JsonChecker(text).valid(), "JSON output is not valid JSON");
  }
  return 0;
}
