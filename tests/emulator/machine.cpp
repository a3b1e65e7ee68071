// The emulated host machine: one megabyte of real-mode memory, a driver that
// calls the inline code and halts, host routines with entry counters, and the
// few console services that routines written for DOS use.
#include "emulator/machine.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <memory>

namespace {

// Also the size of the final snapshot, so a linear address indexes outcome.memory directly.
constexpr std::uint32_t kMemorySize = 0x100000;
// Bounds code that never returns; the emulator reports no error when it reaches this count.
constexpr std::uint64_t kInstructionLimit = 1000000;

struct RegisterId {
  const char* name;
  int id;
};

// The names are the keys of the register maps, both for the values given and for those reported.
constexpr RegisterId kRegisters[] = {
    {"AX", UC_X86_REG_AX}, {"BX", UC_X86_REG_BX}, {"CX", UC_X86_REG_CX}, {"DX", UC_X86_REG_DX},
    {"SI", UC_X86_REG_SI}, {"DI", UC_X86_REG_DI}, {"BP", UC_X86_REG_BP}, {"SP", UC_X86_REG_SP},
    {"CS", UC_X86_REG_CS}, {"DS", UC_X86_REG_DS}, {"ES", UC_X86_REG_ES}, {"SS", UC_X86_REG_SS},
    {"FLAGS", UC_X86_REG_FLAGS},
};

struct EngineCloser {
  void operator()(uc_engine* uc) const { uc_close(uc); }
};
using Engine = std::unique_ptr<uc_engine, EngineCloser>;

// The buffer starts at zero, so a read that stores nothing yields 0 instead of stack garbage.
std::uint16_t ReadRegister(uc_engine* uc, int id) {
  std::uint32_t value = 0;
  uc_reg_read(uc, id, &value);
  return static_cast<std::uint16_t>(value);
}

void WriteRegister(uc_engine* uc, int id, std::uint16_t value) {
  std::uint32_t wide = value;
  uc_reg_write(uc, id, &wide);
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// The hook covers a single address, so this counts arrivals at the routine's first instruction,
// including jumps back to it.
void CountEntry(uc_engine*, std::uint64_t, std::uint32_t, void* counter) { ++*static_cast<int*>(counter); }

// INT 21H functions 02 and 09 and INT 10H function 0E write to the console;
// every other interrupt ends the run, since the host machine has no services.
void OnInterrupt(uc_engine* uc, std::uint32_t number, void* data) {
  auto* outcome = static_cast<MachineOutcome*>(data);
  const std::uint16_t ax = ReadRegister(uc, UC_X86_REG_AX);
  const unsigned ah = ax >> 8;
  if (number == 0x21 && ah == 0x02) {
    const std::uint16_t dx = ReadRegister(uc, UC_X86_REG_DX);
    outcome->printed += static_cast<char>(dx & 0xFF);
    // DOS leaves the written character in AL; with AX=0200H and DL=41H, AX becomes 0241H.
    WriteRegister(uc, UC_X86_REG_AX, static_cast<std::uint16_t>((ax & 0xFF00) | (dx & 0xFF)));
  } else if (number == 0x21 && ah == 0x09) {
    const std::uint16_t ds = ReadRegister(uc, UC_X86_REG_DS);
    std::uint16_t dx = ReadRegister(uc, UC_X86_REG_DX);
    // The offset wraps from FFFFH to 0 within the segment, and the bound ends the scan after one
    // full pass when no "$" is found.
    for (int n = 0; n < 0x10000; ++n, ++dx) {
      char c = 0;
      uc_mem_read(uc, Linear(ds, dx), &c, 1);
      if (c == '$') break;
      outcome->printed += c;
    }
    WriteRegister(uc, UC_X86_REG_AX, static_cast<std::uint16_t>((ax & 0xFF00) | '$'));
  } else if (number == 0x10 && ah == 0x0E) {
    outcome->printed += static_cast<char>(ax & 0xFF);
  } else {
    char text[80];
    std::snprintf(text, sizeof text, "INT %02XH with AH=%02XH is no service of the host machine", number, ah);
    // Stopping this way is no emulator error, so this text is what marks the run as failed.
    outcome->failure = text;
    uc_emu_stop(uc);
  }
}

}  // namespace

MachineOutcome RunInlineCode(const MachineRun& run) {
  MachineOutcome outcome;
  uc_engine* raw = nullptr;
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &raw) != UC_ERR_OK) {
    outcome.failure = "the emulator cannot be opened";
    return outcome;
  }
  Engine engine(raw);
  uc_engine* uc = engine.get();
  uc_mem_map(uc, 0, kMemorySize, UC_PROT_ALL);

  RegisterValues before;
  for (const RegisterId& r : kRegisters) {
    auto given = run.registers.find(r.name);
    before[r.name] = given != run.registers.end() ? given->second : DefaultRegister(r.name);
  }
  // Set after the caller's values, so any CS, SS or SP given in run.registers has no effect.
  before["CS"] = kHostCodeSegment;
  before["SS"] = kHostCodeSegment;
  before["SP"] = kInitialStackPointer;
  for (const RegisterId& r : kRegisters) WriteRegister(uc, r.id, before[r.name]);

  // The driver: CALL near to the inline code, then HLT, where the run stops.
  const auto distance = static_cast<std::uint16_t>(run.load - (kDriverOffset + 3));
  // E8 takes a distance from the next instruction, low byte first. The 16-bit wrap allows backward
  // calls: a driver at 0200H calling 0100H needs 0100H - 0203H = FEFDH, stored as FD FE.
  const std::uint8_t driver[] = {0xE8, static_cast<std::uint8_t>(distance & 0xFF), static_cast<std::uint8_t>(distance >> 8),
                                 0xF4};
  uc_mem_write(uc, Linear(kHostCodeSegment, kDriverOffset), driver, sizeof driver);
  for (const HostRoutine& routine : run.routines) {
    uc_mem_write(uc, Linear(kHostCodeSegment, routine.address), routine.code.data(), routine.code.size());
  }
  for (const HostVariable& variable : run.variables) {
    // Variables go into the data segment the run starts with, whether the caller gave DS or the
    // default applies.
    uc_mem_write(uc, Linear(before["DS"], variable.address), variable.initial.data(), variable.initial.size());
  }
  for (const MemoryBytes& bytes : run.memory) uc_mem_write(uc, bytes.linear, bytes.bytes.data(), bytes.bytes.size());
  // Written last, so the inline code wins wherever it overlaps the bytes placed before it.
  uc_mem_write(uc, Linear(kHostCodeSegment, run.load), run.code.data(), run.code.size());

  // Creates every counter before the hooks take their addresses; a routine never entered still
  // reports 0.
  for (const HostRoutine& routine : run.routines) outcome.calls[routine.name] = 0;
  for (const HostRoutine& routine : run.routines) {
    uc_hook hook;
    const std::uint32_t entry = Linear(kHostCodeSegment, routine.address);
    uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&CountEntry), &outcome.calls[routine.name], entry,
                entry);
  }
  uc_hook interrupts;
  // A begin above the end (1, 0) is Unicorn's way of hooking the whole address range.
  uc_hook_add(uc, &interrupts, UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), &outcome, 1, 0);

  // The address of the HLT, which is also the return address the CALL pushes; emulation ends on
  // reaching it.
  const std::uint32_t stop = Linear(kHostCodeSegment, kDriverOffset + 3);
  const uc_err err = uc_emu_start(uc, Linear(kHostCodeSegment, kDriverOffset), stop, 0, kInstructionLimit);
  const std::uint16_t cs = ReadRegister(uc, UC_X86_REG_CS);
  const std::uint16_t ip = ReadRegister(uc, UC_X86_REG_IP);
  // A refused interrupt also stops away from the HLT without an error, so its message must be kept
  // here or it would be reported as the instruction limit.
  if (outcome.failure.empty()) {
    if (err != UC_ERR_OK) {
      outcome.failure = std::string("the emulator stopped: ") + uc_strerror(err) + " at " + Hex4(cs) + ":" + Hex4(ip);
    } else if (Linear(cs, ip) != stop) {
      outcome.failure = "the code did not return to its caller within " + std::to_string(kInstructionLimit) +
                        " instructions (stopped at " + Hex4(cs) + ":" + Hex4(ip) + ")";
    }
  }
  // Registers and memory are captured after failed runs too, showing the state where the code
  // stopped.
  for (const RegisterId& r : kRegisters) outcome.registers[r.name] = ReadRegister(uc, r.id);
  outcome.memory.resize(kMemorySize);
  uc_mem_read(uc, 0, outcome.memory.data(), kMemorySize);
  return outcome;
}
