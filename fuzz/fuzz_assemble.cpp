// Fuzz entry: the first byte chooses the target language (bit 0: Pascal) and
// the comment option (bit 1), the rest is the source text. Any input must end
// in complete outputs or a run-time error, never in a crash, a hang or a
// sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pass/assemble.h"

// A broken promise ends the run with the promise named, so the report of a
// finding says which one it was.
#define REQUIRE(condition)                                      \
  do {                                                          \
    if (!(condition)) {                                         \
      std::fprintf(stderr, "broken promise: %s\n", #condition); \
      std::abort();                                             \
    }                                                           \
  } while (false)

namespace {

// Tighter than a run on files, so that a runaway macro ends within a second
// or so even under the sanitizers: the work of a run is bounded by its source
// lines plus the lines its expansions queue, and its outputs by outputLimit.
constexpr RunLimits kFuzzLimits{
    std::size_t{16} << 20,  // memoryLimit
    256,                    // maxMacroDepth
    100000,                 // maxExpandedLines
    std::size_t{8} << 20,   // outputLimit
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool pascal = (data[0] & 1) != 0;
  const bool comments = (data[0] & 2) != 0;
  std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  AssemblyOutput out =
      AssembleText(source, pascal ? TargetLanguage::Pascal : TargetLanguage::Modula2, comments, kFuzzLimits);

  // In memory nothing can fail to be read: the only run-time errors are the
  // bounds above.
  REQUIRE(out.runtimeError == 0 || out.runtimeError == 101 || out.runtimeError == 203);
  REQUIRE(out.errorCount >= 0);
  if (out.runtimeError != 0) return 0;

  // A complete run: both passes ran, the inline-code statement is opened and
  // closed, and the listing begins with its title.
  REQUIRE(out.console.starts_with("PASS 1\n") && out.console.find("\nPASS 2\n") != std::string::npos);
  REQUIRE(out.inl.starts_with(pascal ? "INLINE(\r\n" : "CODE (\r\n"));
  REQUIRE(out.inl.find("\r\n);\r\n") != std::string::npos);
  REQUIRE(out.prn.starts_with(kProgramVersion));
  return 0;
}
