// The make dependencies of a run (-MD): which files its outputs depend on,
// as a rule that make includes, so that a change to an included file
// rebuilds the outputs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A file name as make reads it in a rule: a blank or tab after its run of
// backslashes doubled, "$" as "$$", "#" as "\#", as the usual compilers
// write their dependency files.
std::string MakeQuoted(std::string_view name);

struct DependencyRule {
  std::vector<std::string> targets;        // written as given (quoted already where they must be)
  std::vector<std::string> prerequisites;  // quoted here; the first is the source
  bool phonyIncluded = false;              // a rule without prerequisites per included file
};

// The text of the dependency file: "TARGETS: PREREQUISITES", one
// prerequisite per continued line, then with phonyIncluded an empty line
// and "FILE:" for each prerequisite after the first (make then does not
// stop when an included file is removed). LF line ends.
std::string DependencyText(const DependencyRule& rule);
