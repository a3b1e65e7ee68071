// Fuzz entry of the way back: the first byte chooses raw bytes or a host
// text, --exact, and the language the source of raw bytes is assembled for
// (see DisassembleFuzzBit); the rest is the input. Whatever it is, the
// disassembler refuses it with errors at their places or writes a source
// that assembles without errors to an equivalent statement.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "disassemble_promises.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const char* promise = BrokenDisassemblePromise(std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
  }
  return 0;
}
