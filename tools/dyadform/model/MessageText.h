// What a message may quote of the user's bytes: cells, column names and file names come
// from tables and command lines that anyone may have written, and a terminal acts on
// some bytes (an escape sequence can retitle the window or hide the text before it).
#ifndef DYADFORM_MESSAGETEXT_H
#define DYADFORM_MESSAGETEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dyadform {

// `text` with every byte a terminal could act on, or could not show, in a visible form:
// control characters as \t, \n, \r or \xHH (\x1b, \x00, \x7f), invalid UTF-8 bytes as
// \xHH, and the characters that show nothing or reorder the text around them (C1
// controls, zero-width characters and joiners, bidirectional controls, line and
// paragraph separators, U+FEFF) as \u{HEX}. Other text is kept as it is.
std::string visible(std::string_view text);

// A whole message made visible but for its own line breaks ('\n'), which are kept: the
// last guard before a message reaches standard error.
std::string visibleLines(std::string_view text);

// "a, b, c", each name made visible; past `shown` names the rest are counted:
// "a, b, ... (and 999,998 more)".
std::string nameList(const std::vector<std::string_view>& names, std::size_t shown = 20);

// 999998 as "999,998".
std::string groupedCount(std::size_t count);

}  // namespace dyadform

#endif
