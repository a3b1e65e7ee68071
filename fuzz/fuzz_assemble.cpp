// Fuzz entry: the first byte chooses the target language (bit 0: Pascal) and
// the comment option (bit 1), the rest is the source text. Any input must end
// in complete outputs or a run-time error, never in a crash, a hang or a
// sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_promises.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TargetLanguage language = (data[0] & 1) != 0 ? TargetLanguage::Pascal : TargetLanguage::Modula2;
  const bool comments = (data[0] & 2) != 0;
  std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  AssemblyOutput out = AssembleText(source, language, comments, kFuzzLimits);
  const char* promise = BrokenPromise(out, language);
  if (promise == nullptr) promise = BrokenDiagnosticsPromise(source, language, comments, out);
  if (promise != nullptr) {
    // Named, so that the report of a finding says which promise it broke.
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
  }
  return 0;
}
