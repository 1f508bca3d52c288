/*
 * Keeps the header values of each GEXF version in one row and finds that row by enum value, name
 * or alias.
 */
#include "model/GexfVersion.h"

#include "model/Choices.h"

namespace dyadform {

const std::vector<GexfVersionInfo>& gexfVersionTable() {
  static const std::vector<GexfVersionInfo> table = {
      {GexfVersion::V1_2, "1.2", "1.2draft", "1.2 (1.2draft, the default)", "http://www.gexf.net/1.2draft",
       "http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd", "1.2"},
      {GexfVersion::V1_3, "1.3", nullptr, nullptr, "http://gexf.net/1.3",
       "http://gexf.net/1.3 http://gexf.net/1.3/gexf.xsd", "1.3"},
  };
  return table;
}

const GexfVersionInfo& gexfVersionInfo(GexfVersion version) { return choiceRow(gexfVersionTable(), version); }

bool parseGexfVersion(std::string_view name, GexfVersion& version) {
  // "1.2draft" finds the same row as "1.2", and gexfVersionName() then gives back "1.2".
  const GexfVersionInfo* row = findChoice(gexfVersionTable(), name);
  if (row == nullptr) return false;
  version = row->value;
  return true;
}

const char* gexfVersionName(GexfVersion version) { return gexfVersionInfo(version).name; }

}  // namespace dyadform
