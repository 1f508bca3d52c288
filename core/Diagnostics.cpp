/*
 * Hands out the streams for errors and warnings: std::cerr until another is set, and again once
 * null is set. The streams are not owned.
 */
#include <marvola/Diagnostics.h>

#include <iostream>

namespace mvl {

namespace {
std::ostream* errorStream = nullptr;
std::ostream* warningStream = nullptr;
}  // namespace

std::ostream& error() { return errorStream != nullptr ? *errorStream : std::cerr; }
std::ostream& warning() { return warningStream != nullptr ? *warningStream : std::cerr; }
void setErrorStream(std::ostream* stream) { errorStream = stream; }
void setWarningStream(std::ostream* stream) { warningStream = stream; }

}  // namespace mvl
