/*
 * Derives the major and minor numbers from the release texts on each call, so they follow whatever
 * release() and marvolaRelease() answer, and supplies a default id and language.
 */
#include <marvola/Plugin.h>

namespace mvl {

namespace {
// The digits before the first dot of a release text, and those after it.
std::string releasePart(const std::string& release, bool beforeDot) {
  const std::string::size_type dot = release.find('.');
  // Without a dot the count is npos and the whole text is taken: "5" gives major "5" and minor
  // "0".
  if (beforeDot) return release.substr(0, dot);
  if (dot == std::string::npos) return "0";
  // A second dot ends the minor part: "5.12.3" gives "12", as does "5.12".
  const std::string::size_type next = release.find('.', dot + 1);
  return release.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
}
}  // namespace

Plugin::~Plugin() = default;
std::string Plugin::major() const { return releasePart(release(), true); }
std::string Plugin::minor() const { return releasePart(release(), false); }
std::string Plugin::marvolaMajor() const { return releasePart(marvolaRelease(), true); }
std::string Plugin::marvolaMinor() const { return releasePart(marvolaRelease(), false); }
int Plugin::id() const { return 0; }
std::string Plugin::programmingLanguage() const { return "C++"; }

}  // namespace mvl
