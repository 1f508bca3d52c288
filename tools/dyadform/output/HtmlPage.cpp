/*
 * Writes a graph that is already laid out as one HTML page, with its data in a JSON object and the
 * drawing script after it. Texts are packed with their offsets, numbers go out as raw arrays, and
 * both are put in base64 strings. Nodes and edges carry no ids: an element is known by its index,
 * so the vectors of one kind must run in parallel.
 */
#include "output/HtmlPage.h"

#include "output/Base64.h"
#include "output/Escape.h"
#include "output/PageScript.h"

#include <cstring>

namespace dyadform {

namespace {

// Shifting takes the lowest byte first whatever the host's byte order: 258 gives 2, 1, 0, 0.
void putLittleEndian(std::vector<unsigned char>& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// Offsets count from the first text byte: "ab", "" and "c" give count 3, ends 2, 2, 3, then "abc".
// An empty text repeats the end before it, and the total length must fit in 32 bits.
void putTextPack(OutBuffer& out, const std::vector<std::string>& texts) {
  std::vector<unsigned char> bytes;
  putLittleEndian(bytes, std::uint32_t(texts.size()));
  std::uint32_t end = 0;
  for (const std::string& text : texts) putLittleEndian(bytes, end += std::uint32_t(text.size()));
  for (const std::string& text : texts) bytes.insert(bytes.end(), text.begin(), text.end());
  out.put('"');
  putBase64(out, bytes.data(), bytes.size());
  out.put('"');
}

// Little-endian 32-bit values, as the page's typed arrays read them on every browser's host.
template <typename T>
void putArray(OutBuffer& out, const std::vector<T>& values) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 1, "the page reads 8- and 32-bit arrays");
  out.put('"');
  putBase64(out, values.data(), values.size() * sizeof(T));
  out.put('"');
}

// Element i lands at 2i and 2i + 1: {1, 2} and {5, 6} give 1, 5, 2, 6. `b` must be at least as
// long as `a`.
template <typename T>
std::vector<T> interleaved(const std::vector<T>& a, const std::vector<T>& b) {
  std::vector<T> both;
  both.reserve(2 * a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    both.push_back(a[i]);
    both.push_back(b[i]);
  }
  return both;
}

}  // namespace

void putHtmlPage(OutBuffer& out, const PageGraph& graph) {
  out.put(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      // Nothing leaves the page: it is all inside.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
      "style-src 'unsafe-inline'; img-src data: blob:; worker-src blob:\">\n<title>");
  putXmlText(out, graph.name.empty() ? std::string("graph") : graph.name);
  out.put("</title>\n</head>\n<body>\n<script type=\"application/json\" id=\"dyadform-graph\">{\"projected\":");
  out.put(graph.projected ? "true" : "false");
  out.put(",\"weightName\":");
  putJsonString(out, graph.weightName);
  out.put(",\n\"parts\":");
  putTextPack(out, graph.partNames);
  out.put(",\n\"texts\":");
  putTextPack(out, graph.texts);
  out.put(",\n\"fieldNames\":");
  putTextPack(out, graph.fieldNames);
  out.put(",\n\"fieldValues\":[");
  for (std::size_t k = 0; k < graph.fieldValues.size(); ++k) {
    if (k > 0) out.put(',');
    putTextPack(out, graph.fieldValues[k]);
  }
  out.put("],\n\"part\":");
  putArray(out, graph.parts);
  out.put(",\n\"xy\":");
  putArray(out, interleaved(graph.x, graph.y));
  out.put(",\n\"ends\":");
  putArray(out, interleaved(graph.sources, graph.targets));
  out.put(",\n\"weights\":");
  putArray(out, graph.weights);
  // The data element is closed before the script starts, so it is already in the document when the
  // script runs.
  out.put("}</script>\n<script>");
  out.put(PAGE_SCRIPT);
  out.put("</script>\n</body>\n</html>\n");
}

}  // namespace dyadform
