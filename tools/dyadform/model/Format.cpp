#include "model/Format.h"

#include <cctype>
#include <string>

namespace dyadform {

namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = char(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

const char* formatName(Format format) {
  switch (format) {
    case Format::GEXF: return "gexf";
    case Format::JSON: return "json";
    case Format::DOT: return "dot";
    case Format::CSV: return "csv";
    case Format::SVG: return "svg";
    case Format::PAJEK: return "pajek";
    case Format::MTX: return "mtx";
    case Format::HTML: return "html";
    case Format::GRAPHML: break;
  }
  return "graphml";
}

bool parseFormat(std::string_view name, Format& format) {
  std::string n = lower(name);
  if (n == "graphml") {
    format = Format::GRAPHML;
  } else if (n == "gexf") {
    format = Format::GEXF;
  } else if (n == "json") {
    format = Format::JSON;
  } else if (n == "dot" || n == "gv") {
    format = Format::DOT;
  } else if (n == "csv") {
    format = Format::CSV;
  } else if (n == "svg") {
    format = Format::SVG;
  } else if (n == "pajek") {
    format = Format::PAJEK;
  } else if (n == "mtx") {
    format = Format::MTX;
  } else if (n == "html" || n == "htm") {
    format = Format::HTML;
  } else {
    return false;
  }
  return true;
}

bool formatFromPath(std::string_view path, Format& format) {
  std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = base.substr(dot + 1);
  if (lower(extension) == "net") {
    format = Format::PAJEK;
    return true;
  }
  return parseFormat(extension, format);
}

}  // namespace dyadform
