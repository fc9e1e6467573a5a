// The one way the program says something on the standard error: a line
// that starts with the program's name, for a problem the user may never
// see otherwise (a damaged file put aside, a picture that could not be
// read), or see only once the window is up.
#pragma once

#include <string>

namespace plat {

// Writes "chronovista: text" and a newline, at once.
void TellStandardError(const std::string& text);

}  // namespace plat
