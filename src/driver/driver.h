// The program entry as a testable function: arguments, prompts, files, exit
// codes. (Placeholder interface; the driver owns its final shape.)
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

int RunDriver(const std::vector<std::string>& args, std::istream& keyboard, std::ostream& console,
              std::ostream& errors);
