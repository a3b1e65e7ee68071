// Writing ZARVO source for a piece of inline code: the decoded instructions
// with labels for the targets inside the code, host names as EXT names, the
// hand comments beside the lines they belong to, and DB for the bytes that no
// line of ZARVO source writes back as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/diagnostic_log.h"
#include "disasm/disassemble.h"
#include "disasm/host_reader.h"

// An element the bytes alone do not give: one with a host name or with the
// location counter *. Its bytes in the image hold what the assembler would
// compute for it, or 0 where a host name decides.
struct SymbolicItem {
  std::size_t offset = 0;  // of its first byte
  std::uint8_t width = 1;
  const HostElement* element = nullptr;  // lives as long as the image
};

// From this byte on the assembler counts addresses from address (ORG).
struct CodeSegment {
  std::size_t offset = 0;
  std::int32_t address = 0;
};

// A hand comment, tied to the byte where its element begins.
struct CodeNote {
  std::size_t offset = 0;
  bool ownLine = false;
  std::string text;
};

struct CodeImage {
  std::vector<std::uint8_t> bytes;
  std::vector<SymbolicItem> symbols;  // by offset
  std::vector<CodeSegment> segments;  // by offset; the first at 0
  std::vector<CodeNote> notes;        // by offset
};

// The code of a host statement as bytes, with its names and marks.
CodeImage ImageOfStatement(const HostStatement& statement);
// A file of raw bytes, the first at the address origin.
CodeImage ImageOfBytes(std::string_view bytes, std::int32_t origin);

struct WriterSettings {
  bool exact = false;                // no byte may change (see DisassembleOptions)
  std::vector<std::string> header;   // comment lines for the top, without "; "
  TargetLanguage language = TargetLanguage::Pascal;
  bool hostLanguage = true;  // false for raw bytes: the source serves either language
};

struct WrittenSource {
  std::string text;  // LF line ends
  std::vector<ChangedBytes> changed;
  // Elements that no ZARVO source can write (placed at their element).
  std::vector<Diagnostic> errors;
  // The instruction words the source's lines begin with (MOV, REP, MOVSB):
  // a host name of one of them would make those lines a Macro-Error.
  std::set<std::string> instructionWords;
};

WrittenSource WriteSource(const CodeImage& image, const WriterSettings& settings);
