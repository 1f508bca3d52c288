#include "output/Escape.h"
#include "output/Writers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace dyadform {

namespace {

constexpr double ROW = 22;
constexpr double TOP = 64;
constexpr double GAP = 320;
constexpr double CHAR_WIDTH = 7.2;
constexpr std::size_t MAX_LABEL = 40;

// One decimal is plenty for screen coordinates and keeps the file small and stable.
void putCoordinate(OutBuffer& out, double value) {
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
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == MAX_LABEL - 1) break;
  }
  return std::string(text.substr(0, i)) + "\xE2\x80\xA6";
}

}  // namespace

void writeSvg(const TwoPartGraph& graph, OutBuffer& out) {
  std::vector<std::size_t> columns[2];
  for (std::size_t i = 0; i < graph.nodeCount(); ++i) columns[graph.nodeParts[i]].push_back(i);

  // Distinct pairs with their multiplicity, drawn as one line each.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> pairs;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> firstEdge;
  for (std::size_t e = 0; e < graph.edgeCount(); ++e) {
    auto key = std::make_pair(graph.sources[e], graph.targets[e]);
    if (pairs[key]++ == 0) firstEdge[key] = e;
  }

  // Part 2 is ordered by the mean row of its neighbours in part 1, which untangles most
  // drawings of real tables in one sweep.
  std::vector<double> row(graph.nodeCount(), 0);
  for (std::size_t k = 0; k < columns[0].size(); ++k) row[columns[0][k]] = double(k);
  std::vector<double> sum(graph.nodeCount(), 0), weight(graph.nodeCount(), 0);
  for (const auto& [key, count] : pairs) {
    if (graph.nodeParts[key.first] != 0 || graph.nodeParts[key.second] != 1) continue;
    sum[key.second] += row[key.first] * double(count);
    weight[key.second] += double(count);
  }
  std::stable_sort(columns[1].begin(), columns[1].end(), [&](std::size_t a, std::size_t b) {
    double ka = weight[a] > 0 ? sum[a] / weight[a] : 1e300;
    double kb = weight[b] > 0 ? sum[b] / weight[b] : 1e300;
    return ka < kb;
  });

  std::size_t longest[2] = {0, 0};
  for (std::size_t part = 0; part < 2; ++part) {
    longest[part] = std::min(codePoints(graph.partNames[part]), MAX_LABEL);
    for (std::size_t i : columns[part])
      longest[part] = std::max(longest[part], std::min(codePoints(graph.nodeTexts[i]), MAX_LABEL + 1));
  }
  double x1 = 24 + CHAR_WIDTH * double(longest[0]);
  double x2 = x1 + GAP;
  double width = x2 + 24 + CHAR_WIDTH * double(longest[1]);
  std::size_t tallest = std::max<std::size_t>({columns[0].size(), columns[1].size(), 1});
  double height = TOP + ROW * double(tallest) + 16;
  std::vector<double> y(graph.nodeCount(), 0);
  std::vector<double> x(graph.nodeCount(), 0);
  for (std::size_t part = 0; part < 2; ++part) {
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
    out.put(part == 0 ? "  <text x=\"" : "  <text x=\"");
    putCoordinate(out, part == 0 ? x1 : x2);
    out.put(part == 0 ? "\" y=\"32\" text-anchor=\"end\" font-weight=\"bold\">"
                      : "\" y=\"32\" text-anchor=\"start\" font-weight=\"bold\">");
    putXmlText(out, shortened(graph.partNames[part]));
    out.put("</text>\n");
  }
  out.put("  <g stroke=\"#3b6ea5\" stroke-opacity=\"0.45\" fill=\"none\">\n");
  for (const auto& [key, count] : pairs) {
    out.put("    <line x1=\"");
    putCoordinate(out, x[key.first]);
    out.put("\" y1=\"");
    putCoordinate(out, y[key.first]);
    out.put("\" x2=\"");
    putCoordinate(out, x[key.second]);
    out.put("\" y2=\"");
    putCoordinate(out, y[key.second]);
    out.put("\" stroke-width=\"");
    putCoordinate(out, 1 + std::log2(double(count)));
    out.put("\"><title>");
    putXmlText(out, graph.label(firstEdge[key]));
    if (count > 1) {
      out.put(" \xC3\x97");
      out.putUnsigned(count);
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
      if (graph.nodeAttributes.empty()) {
        out.put("/>\n");
      } else {
        // The computed attributes show as the node's tooltip.
        out.put("><title>");
        putXmlText(out, graph.nodeTexts[i]);
        for (const ValueColumn& attribute : graph.nodeAttributes) {
          if (!attribute.has(i)) continue;
          out.put("\n");
          putXmlText(out, attribute.name);
          out.put(": ");
          putXmlText(out, attribute.text(i));
        }
        out.put("</title></circle>\n");
      }
      out.put("  <text x=\"");
      putCoordinate(out, part == 0 ? x[i] - 8 : x[i] + 8);
      out.put("\" y=\"");
      putCoordinate(out, y[i] + 4);
      out.put(part == 0 ? "\" text-anchor=\"end\">" : "\" text-anchor=\"start\">");
      putXmlText(out, shortened(graph.nodeTexts[i]));
      out.put("</text>\n");
    }
  }
  out.put("</svg>\n");
}

}  // namespace dyadform
