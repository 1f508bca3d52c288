// The whole dyadform run: options, plugins, table, graph, plugin run, output, summary.
//
// Messages go to standard error as "dyadform: what went wrong; what to do", with the
// input's place ("FILE:LINE:COLUMN: ") when there is one. Exit status: 0 on success, 1
// for bad input or a failure of the environment (no plugin, an unwritable output), 2 for
// a wrong command line. The output files are made only once complete.
#ifndef DYADFORM_COMMAND_H
#define DYADFORM_COMMAND_H

#include <string>
#include <vector>

namespace dyadform {

constexpr int EXIT_OK = 0;
constexpr int EXIT_BAD_INPUT = 1;
constexpr int EXIT_USAGE = 2;

// `arguments` are those after the program name.
int runCommand(const std::vector<std::string>& arguments);

}  // namespace dyadform

#endif
