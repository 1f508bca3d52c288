// The page's script: the drawing libraries and the view (tools/dyadform/page), bundled and
// minified at build time into a generated source. It holds no "</script".
#ifndef DYADFORM_PAGESCRIPT_H
#define DYADFORM_PAGESCRIPT_H

#include <string_view>

namespace dyadform {

extern const std::string_view PAGE_SCRIPT;

}  // namespace dyadform

#endif
