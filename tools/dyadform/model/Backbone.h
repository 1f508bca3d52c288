// The statistical backbones of a projection and the corrections for testing many pairs,
// one row each (model/Choices.h); what each model computes is shape/Backbone.h.
#ifndef DYADFORM_BACKBONE_H
#define DYADFORM_BACKBONE_H

#include "model/Choices.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace dyadform {

enum class BackboneModel { FIXEDROW, SDSM, FIXEDCOL, FIXEDFILL, FDSM, DISPARITY };
enum class Correction { NONE, BONFERRONI, HOLM, FDR };
// How sdsm finds its upper tails.
enum class SdsmTail { EXACT, NORMAL };

struct BackboneModelInfo {
  BackboneModel value;
  const char* name;
  const char* alias;
  const char* help;
  // Its p-value is that of the pair's count of shared neighbours: its edges carry the
  // count observed and the count expected under the model.
  bool cooccurrence;
};

// What a model says of one pair of projected nodes: its p-value and, for a model of
// co-occurrence, the shared neighbours observed and their number expected.
struct Significance {
  double pValue = 1.0;
  std::uint32_t observed = 0;
  double expected = 0.0;
};

const std::vector<BackboneModelInfo>& backboneModelTable();
// fdsm's samples when --trials is not given.
constexpr std::uint32_t DEFAULT_TRIALS = 1000;
// The first is the default.
const std::vector<Choice<Correction>>& correctionTable();

// "fixedrow", "sdsm", "fixedcol", "fixedfill", "fdsm", "disparity".
bool parseBackboneModel(std::string_view name, BackboneModel& model);
const char* backboneModelName(BackboneModel model);
const BackboneModelInfo& backboneModelInfo(BackboneModel model);
// "none", "bonferroni", "holm", "fdr".
bool parseCorrection(std::string_view name, Correction& correction);
const char* correctionName(Correction correction);
// "exact" (the default), "normal".
const std::vector<Choice<SdsmTail>>& sdsmTailTable();
bool parseSdsmTail(std::string_view name, SdsmTail& tail);
const char* sdsmTailName(SdsmTail tail);

}  // namespace dyadform

#endif
