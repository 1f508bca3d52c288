// The framework's diagnostic streams. error() carries internal inconsistencies, one line
// each; warning() carries warnings. Both are standard error until a caller redirects
// them (tests do, to read the lines).
#ifndef MARVOLA_DIAGNOSTICS_H
#define MARVOLA_DIAGNOSTICS_H

#include <ostream>

namespace mvl {

std::ostream& error();
std::ostream& warning();

// Redirects a stream; null restores standard error. The stream is borrowed and must
// outlive its use.
void setErrorStream(std::ostream* stream);
void setWarningStream(std::ostream* stream);

}  // namespace mvl

#endif
