/*
 * Passes the command line to the shell and returns its exit code.
 */
#include "shell/shell.hpp"

int main(int argc, char** argv) { return vrl::shell::run(argc, argv); }
