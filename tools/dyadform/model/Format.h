// The output formats: one row each, which the options, --help, the manual, the
// completions, the messages, the checks between options, the pipeline and the module
// read (model/Choices.h). A format's writer is output/<Name>Writer.cpp, chosen by
// makeFormatWriter().
#ifndef DYADFORM_FORMAT_H
#define DYADFORM_FORMAT_H

#include "model/Choices.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

enum class Format { GRAPHML, GEXF, JSON, DOT, CSV, SVG, PAJEK, MTX, HTML };

// The largest graph the SVG drawing takes; beyond it the drawing would be unreadable.
constexpr std::size_t SVG_NODE_LIMIT = 500;
// The largest graph the HTML view is written for: past it a browser takes too long to
// draw it (the README's figures). Its edges have a limit too (output/HtmlPage.h).
constexpr std::size_t HTML_NODE_LIMIT = 100000;

struct FormatInfo {
  Format value;
  const char* name;
  const char* alias;
  const char* help;
  // The endings of the file names written in it, in any letter case; the first is the
  // one messages suggest.
  std::vector<const char*> extensions;
  // As messages name it ("the CSV edge list, Pajek and Matrix Market").
  const char* title;
  // --nodes writes the node list beside it: the format names nodes by numbers or ids
  // that the list gives texts to.
  bool nodeList;
  // Why a projection is not written in it, or null when it is.
  const char* noProjection;
  // The most nodes it is written for, or 0 for no limit.
  std::size_t nodeLimit;
};

// Every format, in the order --help lists them; the first is the default.
const std::vector<FormatInfo>& formatTable();
const FormatInfo& formatInfo(Format format);

const char* formatName(Format format);
// A format's name or alias, in any letter case.
bool parseFormat(std::string_view name, Format& format);
// From the file name's extension, in any letter case.
bool formatFromPath(std::string_view path, Format& format);

// "graphml, gexf, ... or mtx": the names of the formats `keep` keeps.
template <typename Keep>
std::string formatNames(Keep keep, std::string_view last = " or ") {
  std::vector<std::string> names;
  for (const FormatInfo& row : formatTable())
    if (keep(row)) names.emplace_back(row.name);
  return listed(names, last);
}
std::string formatNames(std::string_view last = " or ");
// ".graphml, .gexf, ... or .mtx": the first extension of each format.
std::string formatExtensions();

// Whether a graph of `nodes` nodes is written in `format` (its row's nodeLimit); if not,
// answers false with the message that says so and names the formats without a limit.
bool withinNodeLimit(Format format, std::size_t nodes, std::string& message);

}  // namespace dyadform

#endif
