/*
 * Keeps one table for the backbone models, one for the corrections and one for the sdsm tails, and
 * answers every lookup by scanning them. Parsing goes from a name to a value through findChoice,
 * naming from a value to its row through choiceRow. Each table is built on the first call and then
 * shared by reference, so the rows handed out last until the program ends.
 */
#include "model/Backbone.h"

namespace dyadform {

const std::vector<BackboneModelInfo>& backboneModelTable() {
  // The last field is `cooccurrence`: disparity has it false because it tests the weights, not a
  // count of shared neighbours.
  static const std::vector<BackboneModelInfo> table = {
      {BackboneModel::FIXEDROW, "fixedrow", nullptr, "fixedrow (hypergeometric: the projected part's degrees fixed)",
       true},
      {BackboneModel::SDSM, "sdsm", nullptr,
       "sdsm (both parts' degrees expected, the stochastic degree sequence model)", true},
      {BackboneModel::FIXEDCOL, "fixedcol", nullptr, "fixedcol (the other part's degrees fixed)", true},
      {BackboneModel::FIXEDFILL, "fixedfill", nullptr, "fixedfill (only the number of edges fixed)", true},
      {BackboneModel::FDSM, "fdsm", nullptr,
       "fdsm (both parts' degrees fixed exactly, the fixed degree sequence model, sampled)", true},
      {BackboneModel::DISPARITY, "disparity", nullptr, "disparity (the disparity filter on the weights)", false},
  };
  return table;
}

const std::vector<Choice<Correction>>& correctionTable() {
  // NONE must stay first, since readers of the table take its first row as the default.
  static const std::vector<Choice<Correction>> table = {
      {Correction::NONE, "none", nullptr, "none (the default)"},
      {Correction::BONFERRONI, "bonferroni", nullptr, nullptr},
      {Correction::HOLM, "holm", nullptr, nullptr},
      {Correction::FDR, "fdr", nullptr, "fdr (Benjamini-Hochberg)"},
  };
  return table;
}

bool parseBackboneModel(std::string_view name, BackboneModel& model) {
  const BackboneModelInfo* row = findChoice(backboneModelTable(), name);
  // An unknown name leaves `model` as the caller set it. Case counts here, so "SDSM" is not found.
  if (row == nullptr) return false;
  model = row->value;
  return true;
}

const char* backboneModelName(BackboneModel model) { return choiceRow(backboneModelTable(), model).name; }

// A value without a row would come back as the table's first, fixedrow, so a new model needs its
// row here.
const BackboneModelInfo& backboneModelInfo(BackboneModel model) { return choiceRow(backboneModelTable(), model); }

bool parseCorrection(std::string_view name, Correction& correction) {
  const Choice<Correction>* row = findChoice(correctionTable(), name);
  if (row == nullptr) return false;
  correction = row->value;
  return true;
}

const char* correctionName(Correction correction) { return choiceRow(correctionTable(), correction).name; }

const std::vector<Choice<SdsmTail>>& sdsmTailTable() {
  static const std::vector<Choice<SdsmTail>> table = {
      {SdsmTail::EXACT, "exact", nullptr, "exact (the default)"},
      {SdsmTail::NORMAL, "normal", nullptr, "normal (the refined normal approximation)"},
  };
  return table;
}

bool parseSdsmTail(std::string_view name, SdsmTail& tail) {
  const Choice<SdsmTail>* row = findChoice(sdsmTailTable(), name);
  if (row == nullptr) return false;
  tail = row->value;
  return true;
}

const char* sdsmTailName(SdsmTail tail) { return choiceRow(sdsmTailTable(), tail).name; }

}  // namespace dyadform
