// nasm as an independent assembler: the same routine written in nasm syntax,
// assembled to a flat binary for the same load address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NasmBinary {
  std::vector<std::uint8_t> bytes;
  std::string error;  // nasm's messages when it failed
};

// The nasm program found when the tests were configured, if it still exists.
bool NasmAvailable();

NasmBinary AssembleWithNasm(const std::string& source);
