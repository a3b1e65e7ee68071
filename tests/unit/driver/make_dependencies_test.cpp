// Dependency files: names quoted as make reads them, and the rule with its
// phony targets.
#include "driver/make_dependencies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MakeDependencies, NamesAreQuotedAsMakeReadsThem) {
  struct Case {
    std::string name;
    std::string quoted;
  };
  const Case cases[] = {
      {"prog.src", "prog.src"},
      {"my prog.src", "my\\ prog.src"},
      {"tab\there", "tab\\\there"},
      {"cost$1.src", "cost$$1.src"},
      {"no#1.src", "no\\#1.src"},
      // Backslashes before a blank are doubled, so that make reads them as
      // backslashes; elsewhere they stay as they are.
      {"dir\\ x", "dir\\\\\\ x"},
      {"a\\b", "a\\b"},
      {"a: b", "a\\:\\ b"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeQuoted(c.name), c.quoted) << c.name;
}

TEST(MakeDependencies, OneRuleAndAPhonyTargetPerIncludedFile) {
  DependencyRule rule;
  rule.targets = {"p.INL", "p.PRN"};
  rule.prerequisites = {"p.src", "inc/a b.inc", "defs.inc"};
  EXPECT_EQ(DependencyText(rule), "p.INL p.PRN: p.src \\\n inc/a\\ b.inc \\\n defs.inc\n");
  rule.phonyIncluded = true;
  EXPECT_EQ(DependencyText(rule),
            "p.INL p.PRN: p.src \\\n inc/a\\ b.inc \\\n defs.inc\n\ninc/a\\ b.inc:\n\ndefs.inc:\n");
  rule.prerequisites = {};
  EXPECT_EQ(DependencyText(rule), "p.INL p.PRN:\n");
}

}  // namespace
