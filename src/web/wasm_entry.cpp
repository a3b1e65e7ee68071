// The functions the WebAssembly module exports to the page's script. A run's
// packed result lives on the module's heap until the script has copied it
// out and frees it.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "assembly/assemble.h"
#include "common/diagnostics.h"
#include "web/page_assembly.h"
#include "web/page_disassembly.h"

extern "C" {

// Null when the module's memory cannot even hold the packed result; the
// script reports that as the heap overflow it is.
EMSCRIPTEN_KEEPALIVE std::string* zarvo_assemble(const char* source, std::size_t length, std::uint32_t options) {
  try {
    return new std::string(AssembleForPage(std::string_view(source, length), options));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The way back for the editor's host text, under the name the header
// comment gives it. Null when the module's memory ran out.
EMSCRIPTEN_KEEPALIVE std::string* zarvo_disassemble(const char* text, std::size_t length, const char* name,
                                                    std::size_t nameLength, std::uint32_t options) {
  try {
    return new std::string(
        DisassembleForPage(std::string_view(text, length), std::string_view(name, nameLength), options));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The program name and version, as the listing's title shows them (text
// ended by a zero byte).
EMSCRIPTEN_KEEPALIVE const char* zarvo_version() { return kProgramVersion.data(); }

// What the page says of a run-time error that left no packed result (the
// module's memory ran out): the reason the command line names and the
// page's explanation, both ended by a zero byte.
EMSCRIPTEN_KEEPALIVE const char* zarvo_runtime_reason(int code) { return RuntimeErrorReason(code).data(); }
EMSCRIPTEN_KEEPALIVE const char* zarvo_runtime_explanation(int code) { return PageRuntimeExplanation(code).data(); }

EMSCRIPTEN_KEEPALIVE const char* zarvo_result_data(const std::string* result) { return result->data(); }

EMSCRIPTEN_KEEPALIVE std::size_t zarvo_result_size(const std::string* result) { return result->size(); }

EMSCRIPTEN_KEEPALIVE void zarvo_result_free(std::string* result) { delete result; }
}
