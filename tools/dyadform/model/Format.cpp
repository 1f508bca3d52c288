/*
 * Describes the output formats in one table and answers questions about them from its rows: by
 * enum value, by name or alias, by file extension and by node count. The two parsers write the
 * caller's format only on a match. Messages that list formats or extensions are built from the
 * same rows, so a new row reaches them too.
 */
#include "model/Format.h"

#include "model/Choices.h"

namespace dyadform {

const std::vector<FormatInfo>& formatTable() {
  static const std::vector<FormatInfo> table = {
      {Format::GRAPHML, "graphml", nullptr, nullptr, {".graphml"}, "GraphML", false, nullptr, 0},
      {Format::GEXF, "gexf", nullptr, nullptr, {".gexf"}, "GEXF", false, nullptr, 0},
      {Format::JSON, "json", nullptr, "json (node-link)", {".json"}, "node-link JSON", false, nullptr, 0},
      {Format::DOT, "dot", "gv", "dot (or gv)", {".dot", ".gv"}, "DOT", false, nullptr, 0},
      {Format::CSV, "csv", nullptr, "csv (edge list)", {".csv"}, "CSV edge list", true, nullptr, 0},
      {Format::SVG, "svg", nullptr, nullptr, {".svg"}, "SVG", false, "the drawing shows two parts", SVG_NODE_LIMIT},
      {Format::PAJEK, "pajek", nullptr, "pajek (.net)", {".net", ".pajek"}, "Pajek", true, nullptr, 0},
      {Format::MTX, "mtx", nullptr, "mtx (Matrix Market)", {".mtx"}, "Matrix Market", true, nullptr, 0},
      {Format::HTML, "html", "htm", "html (a view to open in a browser)", {".html", ".htm"}, "HTML", false, nullptr,
       HTML_NODE_LIMIT},
  };
  return table;
}

const FormatInfo& formatInfo(Format format) { return choiceRow(formatTable(), format); }

const char* formatName(Format format) { return formatInfo(format).name; }

bool parseFormat(std::string_view name, Format& format) {
  // True asks for a match in any letter case.
  const FormatInfo* row = findChoice(formatTable(), name, true);
  if (row == nullptr) return false;
  format = row->value;
  return true;
}

bool formatFromPath(std::string_view path, Format& format) {
  std::size_t slash = path.rfind('/');
  // Only the last path component counts, so a dot in a directory name, as in "v1.2/graph", gives
  // no extension.
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  // A name that merely starts with a dot has no extension: "out/.csv" has its dot at 0 and yields
  // no format, while "graph.GV" yields ".GV" and matches DOT.
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = base.substr(dot);
  for (const FormatInfo& row : formatTable()) {
    for (const char* candidate : row.extensions) {
      if (!sameNoCase(extension, candidate)) continue;
      format = row.value;
      return true;
    }
  }
  return false;
}

std::string formatNames(std::string_view last) {
  return formatNames([](const FormatInfo&) { return true; }, last);
}

std::string formatExtensions() {
  std::vector<std::string> extensions;
  // front() needs at least one extension in every row.
  for (const FormatInfo& row : formatTable()) extensions.emplace_back(row.extensions.front());
  return listed(extensions, " or ");
}

bool withinNodeLimit(Format format, std::size_t nodes, std::string& message) {
  const FormatInfo& row = formatInfo(format);
  // The limit itself is allowed: 500 nodes pass for SVG and 501 do not.
  if (row.nodeLimit == 0 || nodes <= row.nodeLimit) return true;
  // The formats suggested are those without a limit, so SVG and HTML are not offered in place of
  // each other.
  message = "the graph has " + std::to_string(nodes) + " nodes; an " + row.title + " drawing is made for at most " +
            std::to_string(row.nodeLimit) + " to stay readable, so nothing was written; choose another format (" +
            formatNames([](const FormatInfo& other) { return other.nodeLimit == 0; }, ", ") + ")";
  return false;
}

}  // namespace dyadform
