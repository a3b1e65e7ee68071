// A real-mode 8086 machine in the emulator that runs resolved inline code the
// way a host program does: as a near routine called from the host's code
// segment, with host routines and host variables at fixed addresses.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The host's code and stack segment; the driver that calls the inline code
// stands at kDriverOffset, and the routine must come back to the HLT behind
// its CALL with the stack as it found it.
constexpr std::uint16_t kHostCodeSegment = 0x1000;
constexpr std::uint16_t kHostDataSegment = 0x2000;  // DS and ES unless a case sets them
constexpr std::uint16_t kDriverOffset = 0x0100;
constexpr std::uint16_t kInitialStackPointer = 0xFFFE;

struct HostRoutine {
  std::string name;
  std::uint16_t address = 0;       // offset in the host code segment
  std::vector<std::uint8_t> code;  // the routine's body, ending in a RET
};

struct HostVariable {
  std::string name;
  std::uint16_t address = 0;  // offset in the data segment DS
  std::vector<std::uint8_t> initial;
};

struct MemoryBytes {
  std::uint32_t linear = 0;
  std::vector<std::uint8_t> bytes;
};

// The flags a case can check, by their bit in FLAGS.
struct FlagBit {
  const char* name;
  int bit;
};
constexpr FlagBit kFlagBits[] = {{"CF", 0}, {"ZF", 6}, {"SF", 7}, {"DF", 10}, {"OF", 11}};

// Registers by name: AX BX CX DX SI DI BP SP CS DS ES SS FLAGS.
using RegisterValues = std::map<std::string, std::uint16_t>;

struct MachineRun {
  std::uint16_t load = 0;  // offset of the inline code in the host code segment
  std::vector<std::uint8_t> code;
  // Absent: the code is called as a near routine and returns itself. Present:
  // the code is the body of a near host procedure, between the compiler's
  // PUSH BP / MOV BP,SP and MOV SP,BP / POP BP / RET 2n, called with these n
  // parameter words pushed first to last.
  std::optional<std::vector<std::uint16_t>> frame;
  RegisterValues registers;  // AX to DI, BP, DS, ES and FLAGS before the call
  std::vector<HostRoutine> routines;
  std::vector<HostVariable> variables;
  std::vector<MemoryBytes> memory;
  std::vector<std::uint16_t> keys;  // typed for INT 16H: scan code high, character low
};

struct MachineOutcome {
  std::string failure;  // empty when the code returned to its caller
  RegisterValues registers;
  std::map<std::string, int> calls;  // entries into each host routine
  std::string printed;               // console output through INT 21H and INT 10H
  std::vector<std::uint8_t> memory;  // the first megabyte after the run
};

constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
  return (static_cast<std::uint32_t>(segment) << 4) + offset;
}

// The value a register has before the call when the run does not set it.
inline std::uint16_t DefaultRegister(const std::string& name) {
  if (name == "CS" || name == "SS") return kHostCodeSegment;
  if (name == "DS" || name == "ES") return kHostDataSegment;
  if (name == "SP") return kInitialStackPointer;
  if (name == "FLAGS") return 0x0002;
  return 0;
}

MachineOutcome RunInlineCode(const MachineRun& run);
