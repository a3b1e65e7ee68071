// Replays every input that once made the fuzz target fail (a crash, a hang, a
// sanitizer report or a broken promise) through whole runs in memory, in
// both languages and both comment settings with the other options the input
// chose, under the fuzz target's bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_promises.h"
#include "read_file.h"

namespace {

TEST(FuzzRegressions, EveryInputEndsKeepingThePromises) {
  const std::filesystem::path folder = std::filesystem::path(ZARVO_SOURCE_DIR) / "fuzz" / "regressions";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string input = ReadFile(entry.path());
    // The first byte chose the options of the failing run; they are
    // replayed in every language and comment setting.
    FuzzCase c = DecodeFuzzInput(input);
    for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
      for (bool comments : {false, true}) {
        c.options.language = language;
        c.options.sourceAsComment = comments;
        const char* promise = BrokenFuzzPromise(c);
        EXPECT_EQ(promise, nullptr) << entry.path().filename() << ": " << (promise ? promise : "");
      }
    }
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
