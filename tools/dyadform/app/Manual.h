// The manual page and the shell completions of the command, made from the same option
// table as --help (app/Options.h): an option added there reaches all of them.
//
// The manual's description and exit status are the sections of --help's own text; its
// options are the table's entries with their help joined into paragraphs. The prose
// around them (the model, the formats, files, examples) is app/ManualProse.h.
// The completions offer every option; after an option they offer what its value is: a
// file (FILE), a directory (DIR), one of its fixed values (the table's choices), or
// nothing for a free text (a column name, a number). The input is a file.
#ifndef DYADFORM_MANUAL_H
#define DYADFORM_MANUAL_H

#include <string>

namespace dyadform {

// The page in man(7) format, section 1.
std::string manualPage(const std::string& version);
// A bash completion script: `complete -F _dyadform dyadform`.
std::string bashCompletion();
// A zsh completion function file (_dyadform, for a folder of $fpath).
std::string zshCompletion();
// A fish completion file (dyadform.fish).
std::string fishCompletion();

}  // namespace dyadform

#endif
