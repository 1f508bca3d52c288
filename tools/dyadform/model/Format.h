// The output formats and their names.
#ifndef DYADFORM_FORMAT_H
#define DYADFORM_FORMAT_H

#include <string_view>

namespace dyadform {

enum class Format { GRAPHML, GEXF, JSON, DOT, CSV, SVG, PAJEK, MTX, HTML };

const char* formatName(Format format);
// "graphml", "gexf", "json", "dot" (or "gv"), "csv", "svg", "pajek", "mtx", "html" (or "htm"), in any
// letter case.
bool parseFormat(std::string_view name, Format& format);
// From the file name's extension (".graphml", ".gexf", ".json", ".dot", ".gv", ".csv",
// ".svg", ".net" for Pajek, ".mtx", ".html", ".htm"), in any letter case.
bool formatFromPath(std::string_view path, Format& format);

}  // namespace dyadform

#endif
