/*
 * Draws a two-part graph as one SVG picture, two columns of circles joined by lines. The node and
 * edge calls only collect: putNode() appends to a vector whose positions are the numbers edges
 * refer to, and putEdge() folds edges with the same ends into one map entry. putEnd() then orders
 * the right column, works out the coordinates and writes the whole picture. putBegin() empties the
 * collected state, so nothing is carried over from an earlier graph.
 */
#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dyadform {

namespace {

// Sizes are in SVG user units. ROW is the height of one node in the taller column, TOP the room
// above the first row for the part names, and GAP the distance between the two columns of circles.
constexpr double ROW = 22;
constexpr double TOP = 64;
constexpr double GAP = 320;
// An estimate for the 12-unit font, as no font is measured here; wide letters can take more room
// than reckoned.
constexpr double CHAR_WIDTH = 7.2;
constexpr std::size_t MAX_LABEL = 40;

// One decimal is plenty for screen coordinates and keeps the file small and stable.
void putCoordinate(OutBuffer& out, double value) {
  // Working in whole tenths turns 12.34 into 123 and then "12.3", and 5.04 into 50 and then "5".
  // The sign is put separately because -5 / 10 is 0 and would lose it; -0.04 rounds to 0 first and
  // gets no sign.
  long long tenths = std::llround(value * 10);
  if (tenths < 0) {
    out.put('-');
    tenths = -tenths;
  }
  out.putInt(tenths / 10);
  if (tenths % 10 != 0) {
    out.put('.');
    out.put(char('0' + tenths % 10));
  }
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once. A combining mark counts as a character of its own.
std::size_t codePoints(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The text as drawn: at most MAX_LABEL characters, cut on a character boundary.
std::string shortened(std::string_view text) {
  if (codePoints(text) <= MAX_LABEL) return std::string(text);
  std::size_t count = 0, i = 0;
  for (; i < text.size(); ++i) {
    // Stops at the first byte of character 40, which leaves 39 whole characters; the ellipsis
    // makes 40. A text of exactly 40 was returned uncut above.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == MAX_LABEL - 1) break;
  }
  return std::string(text.substr(0, i)) + "\xE2\x80\xA6";
}

// The drawing, of two parts, needs the whole graph, so this writer keeps it (SVG_NODE_LIMIT nodes at
// most, and one entry per distinct pair) and draws it at the end: part 1 on the left,
// part 2 on the right, one line per distinct pair, as wide as the records it stands for.
class SvgWriter : public FormatWriter {
 public:
  using FormatWriter::FormatWriter;

 private:
  // `part` indexes the two columns in putEnd(), so it must be 0 or 1.
  struct Node {
    std::uint32_t part;
    std::string text;
    // The text and the node's fields, shown as its tooltip when it has fields.
    std::string tooltip;
  };
  struct Pair {
    std::uint64_t records = 0;
    // The label of the pair's first edge.
    std::string label;
  };

  void putBegin() override {
    nodes.clear();
    pairs.clear();
    shown.clear();
    // Only fields with the DATA role reach the tooltips. When there are none, `shown` stays empty
    // and the circles get no tooltip.
    for (std::size_t k = 0; k < info().nodeFields.size(); ++k)
      if (info().nodeFields[k].role == FieldRole::DATA) shown.push_back(k);
    label = fieldOfRole(info().edgeFields, FieldRole::LABEL);
    records = fieldOfRole(info().edgeFields, FieldRole::RECORDS);
  }

  void putNode(OutBuffer&, std::uint64_t, const NodeRecord& node) override {
    Node kept{node.part, std::string(node.text), {}};
    if (!shown.empty()) {
      kept.tooltip = kept.text;
      for (std::size_t k : shown) {
        // A field without a value gets no line, so a tooltip may read "Anna", then "age: 41", with
        // an empty city left out.
        if (!node.fields.column(k).has(node.fields.row)) continue;
        kept.tooltip += '\n';
        kept.tooltip += info().nodeFields[k].name;
        kept.tooltip += ": ";
        node.fields.column(k).appendText(kept.tooltip, node.fields.row);
      }
    }
    nodes.push_back(std::move(kept));
  }

  void putEdge(OutBuffer&, std::uint64_t, const EdgeRecord& edge) override {
    const Cells& cells = edge.fields;
    Pair& pair = pairs[{edge.source, edge.target}];
    // A count of 0 marks an entry the map has just made, so this test must come before the count
    // is raised.
    if (pair.records == 0 && label) pair.label = std::string(cells.column(*label).string(cells.row));
    // A merged edge brings its own count, so edges of 3 and 2 records make a pair of 5; without
    // that field each edge counts as 1.
    pair.records += records ? std::uint64_t(cells.column(*records).integer(cells.row)) : 1;
  }

  void putEnd() override;

  std::vector<Node> nodes;
  // Being sorted by source, then target, the map gives the lines the same order however the edges
  // arrived.
  std::map<std::pair<std::uint32_t, std::uint32_t>, Pair> pairs;
  // The node fields of the data, shown in the tooltips; the edge's label and records.
  std::vector<std::size_t> shown;
  std::optional<std::size_t> label, records;
};

void SvgWriter::putEnd() {
  const GraphInfo& graph = info();
  std::vector<std::size_t> columns[2];
  // The columns hold node numbers in drawing order, while the arrays below are indexed by node
  // number, so sorting a column moves no node and leaves the pairs' keys valid.
  for (std::size_t i = 0; i < nodes.size(); ++i) columns[nodes[i].part].push_back(i);

  // Part 2 is ordered by the mean row of its neighbours in part 1, which untangles most
  // drawings of real tables in one sweep.
  std::vector<double> row(nodes.size(), 0);
  for (std::size_t k = 0; k < columns[0].size(); ++k) row[columns[0][k]] = double(k);
  std::vector<double> sum(nodes.size(), 0), weight(nodes.size(), 0);
  for (const auto& [key, pair] : pairs) {
    if (nodes[key.first].part != 0 || nodes[key.second].part != 1) continue;
    // Each neighbour's row counts once per record: 3 records to row 0 and 1 to row 4 give 4 / 4, a
    // mean row of 1.
    sum[key.second] += row[key.first] * double(pair.records);
    weight[key.second] += double(pair.records);
  }
  // A node without neighbours gets 1e300 and sorts last; 0 / 0 would give NaN, which breaks the
  // ordering std::stable_sort needs. Ties keep the order of arrival.
  std::stable_sort(columns[1].begin(), columns[1].end(), [&](std::size_t a, std::size_t b) {
    double ka = weight[a] > 0 ? sum[a] / weight[a] : 1e300;
    double kb = weight[b] > 0 ? sum[b] / weight[b] : 1e300;
    return ka < kb;
  });

  std::size_t longest[2] = {0, 0};
  for (std::size_t part = 0; part < 2; ++part) {
    longest[part] = std::min(codePoints(graph.partNames[part]), MAX_LABEL);
    for (std::size_t i : columns[part])
      longest[part] = std::max(longest[part], std::min(codePoints(nodes[i].text), MAX_LABEL + 1));
  }
  // With 10 characters as the longest on the left, x1 is 24 + 72 = 96 and x2 is 416. Labels end 8
  // units short of x1, which leaves a margin of 16.
  double x1 = 24 + CHAR_WIDTH * double(longest[0]);
  double x2 = x1 + GAP;
  double width = x2 + 24 + CHAR_WIDTH * double(longest[1]);
  std::size_t tallest = std::max<std::size_t>({columns[0].size(), columns[1].size(), 1});
  double height = TOP + ROW * double(tallest) + 16;
  std::vector<double> y(nodes.size(), 0);
  std::vector<double> x(nodes.size(), 0);
  for (std::size_t part = 0; part < 2; ++part) {
    // The shorter column is spread over the full height: 2 nodes beside 4 get a step of 88 / 2 =
    // 44 and sit at 86 and 130. Adding 0.5 centres each node in its band, and the maximum avoids
    // dividing by zero for an empty column.
    double step = ROW * double(tallest) / double(std::max<std::size_t>(columns[part].size(), 1));
    for (std::size_t k = 0; k < columns[part].size(); ++k) {
      y[columns[part][k]] = TOP + step * (double(k) + 0.5);
      x[columns[part][k]] = part == 0 ? x1 : x2;
    }
  }

  out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
  putCoordinate(out, width);
  out.put("\" height=\"");
  putCoordinate(out, height);
  out.put("\" viewBox=\"0 0 ");
  putCoordinate(out, width);
  out.put(" ");
  putCoordinate(out, height);
  out.put(
      "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n"
      "  <title>");
  putXmlText(out, graph.name);
  out.put("</title>\n  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
  for (std::size_t part = 0; part < 2; ++part) {
    out.put("  <text x=\"");
    putCoordinate(out, part == 0 ? x1 : x2);
    out.put(part == 0 ? "\" y=\"32\" text-anchor=\"end\" font-weight=\"bold\">"
                      : "\" y=\"32\" text-anchor=\"start\" font-weight=\"bold\">");
    putXmlText(out, shortened(graph.partNames[part]));
    out.put("</text>\n");
  }
  // SVG paints in document order, so the lines come first and the circles and labels lie over
  // their ends.
  out.put("  <g stroke=\"#3b6ea5\" stroke-opacity=\"0.45\" fill=\"none\">\n");
  for (const auto& [key, pair] : pairs) {
    out.put("    <line x1=\"");
    putCoordinate(out, x[key.first]);
    out.put("\" y1=\"");
    putCoordinate(out, y[key.first]);
    out.put("\" x2=\"");
    putCoordinate(out, x[key.second]);
    out.put("\" y2=\"");
    putCoordinate(out, y[key.second]);
    out.put("\" stroke-width=\"");
    // The logarithm keeps heavy pairs from swamping the drawing: 1 record is 1 wide, 2 are 2 and 8
    // are 4.
    putCoordinate(out, 1 + std::log2(double(pair.records)));
    out.put("\"><title>");
    putXmlText(out, pair.label);
    if (pair.records > 1) {
      out.put(" \xC3\x97");
      out.putUnsigned(pair.records);
    }
    out.put("</title></line>\n");
  }
  out.put("  </g>\n");
  for (std::size_t part = 0; part < 2; ++part) {
    for (std::size_t i : columns[part]) {
      out.put("  <circle cx=\"");
      putCoordinate(out, x[i]);
      out.put("\" cy=\"");
      putCoordinate(out, y[i]);
      out.put(part == 0 ? "\" r=\"4\" fill=\"#c0392b\"" : "\" r=\"4\" fill=\"#27ae60\"");
      if (shown.empty()) {
        out.put("/>\n");
      } else {
        out.put("><title>");
        putXmlText(out, nodes[i].tooltip);
        out.put("</title></circle>\n");
      }
      out.put("  <text x=\"");
      putCoordinate(out, part == 0 ? x[i] - 8 : x[i] + 8);
      out.put("\" y=\"");
      // The y of SVG text is its baseline, so it is lowered by 4 to bring the letters level with
      // the circle.
      putCoordinate(out, y[i] + 4);
      out.put(part == 0 ? "\" text-anchor=\"end\">" : "\" text-anchor=\"start\">");
      putXmlText(out, shortened(nodes[i].text));
      out.put("</text>\n");
    }
  }
  out.put("</svg>\n");
}

}  // namespace

std::unique_ptr<FormatWriter> makeSvgWriter(OutBuffer& out) { return std::make_unique<SvgWriter>(out); }

}  // namespace dyadform
