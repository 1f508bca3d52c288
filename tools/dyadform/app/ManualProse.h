// The manual's prose: the sections written by hand, not made from the option table
// (app/Manual.h emits them around the ones it makes). How a table becomes a two-part
// graph and the formats with the readers they are checked with, after the description;
// the files, worked examples and other manuals at the end.
//
// Both are man(7) text, ready to append. The examples are a session a user can type in
// the source tree: each command with what it prints, kept true by the end-to-end tests.
#ifndef DYADFORM_MANUAL_PROSE_H
#define DYADFORM_MANUAL_PROSE_H

#include <string>

namespace dyadform {

// Subsections of DESCRIPTION: the table and its graph, the input, the output formats.
std::string manualModelAndFormats();
// The sections FILES, EXAMPLES and SEE ALSO.
std::string manualFilesExamplesSeeAlso();

}  // namespace dyadform

#endif
