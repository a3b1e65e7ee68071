// The execution cases: a routine, the host it runs in, the state before the
// call and the effects it must have. Read from a plain text table, one
// directive a line, the sources as blocks:
//
//   case NAME                   starts a case (absent in a file of one case)
//   lang P | M | PM             target languages to assemble for (default PM)
//   routine NAME OFF BYTES      host routine at CS:OFF with its code (ends in RET)
//   variable NAME OFF [BYTES]   host variable at DS:OFF with its first bytes
//   frame [WORDS]               the code is the body of a near host procedure
//                               whose parameter words (hex) are pushed first to last
//   set REG=HEX ...             registers before the call: AX..DI, BP, DS, ES, FLAGS
//   poke PLACE BYTES            memory before the call
//   expect REG=HEX | FLAG=0/1   after the return; flags CF ZF SF OF DF
//   check PLACE BYTES           memory after the return
//   calls NAME=N                entries into a host routine (default: not checked)
//   prints TEXT                 console output (\r \n \\ escapes); default none
//   keys KEYS                   typed for INT 16H: 'text' (no blanks), two digits (a character)
//                               or four digits (scan code and character)
//   identical                   nasm must give the very same bytes
//   source ... end              the routine in ZARVO source
//   nasm ... end                the same routine in nasm syntax
//
// Numbers are hexadecimal without a suffix. A PLACE is SEG:OFF with SEG a
// segment register (its value before the call) or four digits, or a host
// variable's name with an optional +OFF. BYTES are pairs of hex digits or
// 'quoted' text. Lines beginning with "#" outside the blocks are comments.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machine.h"

struct MemoryPlace {
  std::string text;     // as written, for messages
  std::string segment;  // a segment register name, or empty for segmentValue
  std::uint16_t segmentValue = 0;
  std::uint16_t offset = 0;
};

struct MemoryExpectation {
  MemoryPlace place;
  std::vector<std::uint8_t> bytes;
};

struct ExecutionCase {
  std::string name;
  std::string origin;  // file and line, for messages
  bool pascal = true;
  bool modula2 = true;
  bool identical = false;
  std::vector<HostRoutine> routines;
  std::vector<HostVariable> variables;
  std::optional<std::vector<std::uint16_t>> frame;
  RegisterValues initial;
  RegisterValues expected;
  std::map<std::string, bool> flags;
  std::vector<MemoryExpectation> pokes;
  std::vector<MemoryExpectation> checks;
  std::map<std::string, int> calls;
  std::optional<std::string> prints;
  std::vector<std::uint16_t> keys;
  std::string source;
  std::string nasm;
};

struct CaseTable {
  std::vector<ExecutionCase> cases;
  std::vector<std::string> errors;  // lines that could not be read
};

// Reads a table. A text that does not begin with "case" holds one case named
// implicitName.
CaseTable ReadCaseTable(const std::string& text, const std::string& origin, const std::string& implicitName = "");

// The linear address of a place, with the segment registers before the call.
std::uint32_t LinearOf(const MemoryPlace& place, const RegisterValues& initial);

// The state before the call of a case, with the code to run.
MachineRun MachineRunOf(const ExecutionCase& c, std::uint16_t load, const std::vector<std::uint8_t>& code);
