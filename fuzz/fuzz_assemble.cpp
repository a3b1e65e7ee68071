// Fuzz entry: the first byte chooses the target language and the comment
// option, the rest is the source text. Any input must end in complete
// outputs or a run-time error, never in a crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pass/assemble.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TargetLanguage language = (data[0] & 1) ? TargetLanguage::Pascal : TargetLanguage::Modula2;
  bool comments = (data[0] & 2) != 0;
  std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  AssemblyOutput out = AssembleText(source, language, comments);
  // The outputs of a complete run always end with the closing statement.
  if (out.runtimeError == 0 && out.inl.find(");") == std::string::npos) __builtin_trap();
  return 0;
}
