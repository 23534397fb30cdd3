// What the program answers on the command line without opening a window:
// --help and --version, read before Qt is started, so that they work where
// there is no display (the manual page is made from them at build time).
#pragma once

#include <cstdio>

// Prints the answer to an argument asking for one and returns the exit
// status; returns -1 when the window should start.
int AnswerCommandLine(int argc, char** argv, std::FILE* Out);
