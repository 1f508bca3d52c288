// The sink of each format, for makeFormatSink() and the tests of one format.
#ifndef DYADFORM_SINKS_H
#define DYADFORM_SINKS_H

#include "output/ByteSink.h"
#include "output/FormatSink.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace dyadform {

std::unique_ptr<FormatSink> makeGraphMLSink(OutBuffer& out);
std::unique_ptr<FormatSink> makeGexfSink(OutBuffer& out);
std::unique_ptr<FormatSink> makeJsonSink(OutBuffer& out);
std::unique_ptr<FormatSink> makeDotSink(OutBuffer& out);
std::unique_ptr<FormatSink> makeCsvSink(OutBuffer& out);
std::unique_ptr<FormatSink> makeSvgSink(OutBuffer& out);
std::unique_ptr<FormatSink> makePajekSink(OutBuffer& out);
std::unique_ptr<FormatSink> makeMatrixMarketSink(OutBuffer& out);
std::unique_ptr<FormatSink> makeHtmlSink(OutBuffer& out);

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
