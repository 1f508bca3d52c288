/*
 * Passes the arguments after the program's name to runCommand and returns its status.
 */
#include "Command.h"

int main(int argc, char** argv) { return dyadform::runCommand(std::vector<std::string>(argv + 1, argv + argc)); }
