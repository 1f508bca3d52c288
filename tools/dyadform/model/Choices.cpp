/*
 * Joins names into lists for messages and completions, and compares names regardless of case.
 */
#include "model/Choices.h"

#include <cctype>

namespace dyadform {

std::string listed(const std::vector<std::string>& items, std::string_view last) {
  std::string text;
  for (std::size_t k = 0; k < items.size(); ++k) {
    // With two items only `last` stands between them; a single item gets no separator.
    if (k > 0) text += k + 1 == items.size() ? last : std::string_view(", ");
    text += items[k];
  }
  return text;
}

std::string words(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

bool sameNoCase(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace dyadform
