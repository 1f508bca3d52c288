// The writer of each format, for makeFormatWriter() and the tests of one format.
#ifndef DYADFORM_FORMATWRITERS_H
#define DYADFORM_FORMATWRITERS_H

#include "output/ByteSink.h"
#include "output/FormatWriter.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace dyadform {

std::unique_ptr<FormatWriter> makeGraphMLWriter(OutBuffer& out);
std::unique_ptr<FormatWriter> makeGexfWriter(OutBuffer& out);
std::unique_ptr<FormatWriter> makeJsonWriter(OutBuffer& out);
std::unique_ptr<FormatWriter> makeDotWriter(OutBuffer& out);
std::unique_ptr<FormatWriter> makeCsvWriter(OutBuffer& out);
std::unique_ptr<FormatWriter> makeSvgWriter(OutBuffer& out);
std::unique_ptr<FormatWriter> makePajekWriter(OutBuffer& out);
// A projection's entries past `entriesInMemory` bytes wait for the header in a temporary
// file of TMPDIR (else /tmp).
std::unique_ptr<FormatWriter> makeMatrixMarketWriter(OutBuffer& out, std::size_t entriesInMemory = std::size_t(64) << 20);
std::unique_ptr<FormatWriter> makeHtmlWriter(OutBuffer& out);

// "n<n>" and "e<e>".
inline void putNodeId(OutBuffer& out, std::uint64_t node) {
  out.put('n');
  out.putUnsigned(node);
}
inline void putEdgeId(OutBuffer& out, std::uint64_t edge) {
  out.put('e');
  out.putUnsigned(edge);
}
// "<edge id=\"e<e>\" source=\"n<source>\" target=\"n<target>\"" after `indent`, for GraphML and GEXF.
inline void putXmlEdgeStart(OutBuffer& out, std::string_view indent, std::uint64_t e, std::uint32_t source,
                            std::uint32_t target) {
  out.put(indent);
  out.put("<edge id=\"");
  putEdgeId(out, e);
  out.put("\" source=\"");
  putNodeId(out, source);
  out.put("\" target=\"");
  putNodeId(out, target);
  out.put('"');
}

}  // namespace dyadform

#endif
