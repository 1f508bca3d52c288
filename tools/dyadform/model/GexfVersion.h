// The versions of GEXF the command writes, one row each (model/Choices.h): 1.2draft,
// the one networkx reads and writes, and 1.3, the current one, whose times may be
// timestamps. The first is the default.
#ifndef DYADFORM_GEXFVERSION_H
#define DYADFORM_GEXFVERSION_H

#include <string_view>
#include <vector>

namespace dyadform {

enum class GexfVersion { V1_2, V1_3 };

struct GexfVersionInfo {
  GexfVersion value;
  const char* name;
  const char* alias;
  const char* help;
  // The namespace, the schema's address and the version attribute.
  const char* xmlns;
  const char* schemaLocation;
  const char* version;
};

const std::vector<GexfVersionInfo>& gexfVersionTable();
const GexfVersionInfo& gexfVersionInfo(GexfVersion version);
// "1.2" (or "1.2draft"), "1.3".
bool parseGexfVersion(std::string_view name, GexfVersion& version);
const char* gexfVersionName(GexfVersion version);

}  // namespace dyadform

#endif
