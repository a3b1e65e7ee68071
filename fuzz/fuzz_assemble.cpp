// Fuzz entry: the first byte chooses the options of the run (see
// FuzzOptionBit: the language, the comments, collecting errors and warnings,
// the quiet console, up to two predefines given by the first lines, and a
// second options byte, FuzzMoreOptionBit: the console without its error
// lines, and files in the text that INCLUDE reads from memory), the rest is
// the source text. Any input must end in complete outputs or a
// run-time error that keep the promises, never in a crash, a hang or a
// sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_promises.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const FuzzCase c = DecodeFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
  if (const char* promise = BrokenFuzzPromise(c)) {
    // Named, so that the report of a finding says which promise it broke.
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
  }
  return 0;
}
