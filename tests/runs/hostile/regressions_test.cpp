// Replays every input that once made the fuzz target fail (a crash, a hang, a
// sanitizer report or a broken promise) through whole runs in memory, in
// both languages and both comment settings, under the fuzz target's bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../../fuzz/fuzz_promises.h"

namespace {

TEST(FuzzRegressions, EveryInputEndsKeepingThePromises) {
  const std::filesystem::path folder = std::filesystem::path(ZARVO_SOURCE_DIR) / "fuzz" / "regressions";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string input((std::istreambuf_iterator<char>(in)), {});
    // The first byte chose the options of the failing run; every setting is
    // replayed here.
    std::string_view source = std::string_view(input).substr(input.empty() ? 0 : 1);
    for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
      for (bool comments : {false, true}) {
        AssemblyOutput out = AssembleText(source, language, comments, kFuzzLimits);
        const char* promise = BrokenPromise(out, language);
        if (promise == nullptr) promise = BrokenDiagnosticsPromise(source, language, comments, out);
        EXPECT_EQ(promise, nullptr) << entry.path().filename() << ": " << (promise ? promise : "");
      }
    }
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
