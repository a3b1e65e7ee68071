// The emulated host machine: one megabyte of real-mode memory, a driver that
// calls the inline code and halts, host routines with entry counters, and the
// few console services that routines written for DOS use.
#include "machine.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <memory>

namespace {

// RunInlineCode builds a new Unicorn engine for one MachineRun, lays out stack, code and data,
// runs the driver and copies registers and memory into a MachineOutcome. Hooks do the work during
// the run: CountEntry bumps counters inside that outcome, and OnInterrupt answers interrupts
// through an InterruptState. Both hold raw pointers into RunInlineCode's locals, which therefore
// must outlive uc_emu_start. A failure text set by a hook takes precedence over what the emulator
// reports afterwards.
constexpr std::uint32_t kMemorySize = 0x100000;
constexpr std::uint64_t kInstructionLimit = 1000000;

struct RegisterId {
  const char* name;
  int id;
};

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

// The library stores as many bytes as the register is wide, so the buffer starts at zero and only
// its low word is returned.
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

// Runs before the instruction at a routine's entry address, so a jump back to that address counts
// like a call.
void CountEntry(uc_engine*, std::uint64_t, std::uint32_t, void* counter) { ++*static_cast<int*>(counter); }

struct InterruptState {
  MachineOutcome* outcome;
  const std::vector<std::uint16_t>* keys;
  std::size_t nextKey = 0;
};

// Keeps the first reason. After uc_emu_stop the emulator reports no error, so the failure text is
// the only sign that the run was cut short.
void StopRun(uc_engine* uc, MachineOutcome& outcome, const std::string& why) {
  if (outcome.failure.empty()) outcome.failure = why;
  uc_emu_stop(uc);
}

// The console services that routines written for DOS use: INT 21H 02 and 09
// and INT 10H 0E print, INT 16H 00 and 01 read and test the keyboard. Every
// other interrupt ends the run, since the host machine has no other services.
void OnInterrupt(uc_engine* uc, std::uint32_t number, void* data) {
  auto* state = static_cast<InterruptState*>(data);
  MachineOutcome& outcome = *state->outcome;
  const std::uint16_t ax = ReadRegister(uc, UC_X86_REG_AX);
  const unsigned ah = ax >> 8;
  const bool keyWaiting = state->nextKey < state->keys->size();
  if (number == 0x21 && ah == 0x02) {
    const std::uint16_t dx = ReadRegister(uc, UC_X86_REG_DX);
    outcome.printed += static_cast<char>(dx & 0xFF);
    // DOS hands the printed character back in AL: with AX=0200H and DL=41H the code sees AX=0241H.
    WriteRegister(uc, UC_X86_REG_AX, static_cast<std::uint16_t>((ax & 0xFF00) | (dx & 0xFF)));
  } else if (number == 0x21 && ah == 0x09) {
    const std::uint16_t ds = ReadRegister(uc, UC_X86_REG_DS);
    std::uint16_t dx = ReadRegister(uc, UC_X86_REG_DX);
    // DX wraps within the segment as a 16-bit offset, and the count ends a text without "$" after
    // 64 KB.
    for (int n = 0; n < 0x10000; ++n, ++dx) {
      char c = 0;
      uc_mem_read(uc, Linear(ds, dx), &c, 1);
      if (c == '$') break;
      outcome.printed += c;
    }
    WriteRegister(uc, UC_X86_REG_AX, static_cast<std::uint16_t>((ax & 0xFF00) | '$'));
  } else if (number == 0x10 && ah == 0x0E) {
    outcome.printed += static_cast<char>(ax & 0xFF);
  } else if (number == 0x16 && ah == 0x00) {
    if (!keyWaiting) return StopRun(uc, outcome, "INT 16H waits for a key the case does not type");
    WriteRegister(uc, UC_X86_REG_AX, (*state->keys)[state->nextKey++]);
  } else if (number == 0x16 && ah == 0x01) {
    std::uint16_t flags = ReadRegister(uc, UC_X86_REG_FLAGS);
    // ZF (40H) clear means a key is waiting. No IRET follows the hook, so writing FLAGS directly
    // is what the code sees.
    flags = static_cast<std::uint16_t>(keyWaiting ? flags & ~0x0040 : flags | 0x0040);
    WriteRegister(uc, UC_X86_REG_FLAGS, flags);
    // Only a test: nextKey stays, so the next AH=00 call still receives this key.
    if (keyWaiting) WriteRegister(uc, UC_X86_REG_AX, (*state->keys)[state->nextKey]);
  } else {
    char text[80];
    std::snprintf(text, sizeof text, "INT %02XH with AH=%02XH is no service of the host machine", number, ah);
    StopRun(uc, outcome, text);
  }
}

}  // namespace

MachineOutcome RunInlineCode(const MachineRun& run) {
  MachineOutcome outcome;
  uc_engine* raw = nullptr;
  // On this early return the outcome has no registers and an empty memory vector, so callers must
  // look at failure first.
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &raw) != UC_ERR_OK) {
    outcome.failure = "the emulator cannot be opened";
    return outcome;
  }
  Engine engine(raw);
  uc_engine* uc = engine.get();
  uc_mem_map(uc, 0, kMemorySize, UC_PROT_ALL);

  // The caller's parameters lie on the stack below the top of the segment.
  std::uint16_t sp = kInitialStackPointer;
  const std::vector<std::uint16_t> parameters = run.frame.value_or(std::vector<std::uint16_t>{});
  // Two words land at FFFCH and FFFAH, low byte first. After CALL and PUSH BP, BP is FFF6H: the
  // last word is at [BP+4], the first at [BP+6].
  for (std::uint16_t word : parameters) {
    sp = static_cast<std::uint16_t>(sp - 2);
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
    uc_mem_write(uc, Linear(kHostCodeSegment, sp), bytes, 2);
  }

  RegisterValues before;
  for (const RegisterId& r : kRegisters) {
    auto given = run.registers.find(r.name);
    before[r.name] = given != run.registers.end() ? given->second : DefaultRegister(r.name);
  }
  // These three override what the run asks for, because the driver and the parameters were placed
  // for exactly this segment and stack pointer.
  before["CS"] = kHostCodeSegment;
  before["SS"] = kHostCodeSegment;
  before["SP"] = sp;
  for (const RegisterId& r : kRegisters) WriteRegister(uc, r.id, before[r.name]);

  // A host procedure's entry and exit code around the inline code.
  std::uint16_t entry = run.load;
  if (run.frame) {
    // The prologue is three bytes long, so it ends just where the inline code begins. The epilogue
    // follows the code's last byte, which must therefore be reached by falling through.
    entry = static_cast<std::uint16_t>(run.load - 3);
    const std::uint8_t prologue[] = {0x55, 0x8B, 0xEC};
    const auto popped = static_cast<std::uint16_t>(2 * parameters.size());
    const std::uint8_t epilogue[] = {0x8B, 0xE5, 0x5D, 0xC2, static_cast<std::uint8_t>(popped & 0xFF),
                                     static_cast<std::uint8_t>(popped >> 8)};
    uc_mem_write(uc, Linear(kHostCodeSegment, entry), prologue, sizeof prologue);
    uc_mem_write(uc, Linear(kHostCodeSegment, static_cast<std::uint16_t>(run.load + run.code.size())), epilogue,
                 sizeof epilogue);
  }

  // The driver: CALL near to the entry, then HLT, where the run stops.
  const auto distance = static_cast<std::uint16_t>(entry - (kDriverOffset + 3));
  const std::uint8_t driver[] = {0xE8, static_cast<std::uint8_t>(distance & 0xFF), static_cast<std::uint8_t>(distance >> 8),
                                 0xF4};
  uc_mem_write(uc, Linear(kHostCodeSegment, kDriverOffset), driver, sizeof driver);
  for (const HostRoutine& routine : run.routines) {
    uc_mem_write(uc, Linear(kHostCodeSegment, routine.address), routine.code.data(), routine.code.size());
  }
  for (const HostVariable& variable : run.variables) {
    uc_mem_write(uc, Linear(before["DS"], variable.address), variable.initial.data(), variable.initial.size());
  }
  for (const MemoryBytes& bytes : run.memory) uc_mem_write(uc, bytes.linear, bytes.bytes.data(), bytes.bytes.size());
  // Written last, so the inline code wins wherever a routine, variable or memory block overlaps
  // it.
  uc_mem_write(uc, Linear(kHostCodeSegment, run.load), run.code.data(), run.code.size());

  // Creates the counters first, so a routine that is not called reports 0. Map elements keep their
  // address, which the hooks rely on.
  for (const HostRoutine& routine : run.routines) outcome.calls[routine.name] = 0;
  for (const HostRoutine& routine : run.routines) {
    uc_hook hook;
    const std::uint32_t entry = Linear(kHostCodeSegment, routine.address);
    uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&CountEntry), &outcome.calls[routine.name], entry,
                entry);
  }
  InterruptState interruptState{&outcome, &run.keys};
  uc_hook interrupts;
  // A begin above the end (1, 0) tells Unicorn to apply the hook at every address.
  uc_hook_add(uc, &interrupts, UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), &interruptState, 1, 0);

  const std::uint32_t stop = Linear(kHostCodeSegment, kDriverOffset + 3);
  const uc_err err = uc_emu_start(uc, Linear(kHostCodeSegment, kDriverOffset), stop, 0, kInstructionLimit);
  const std::uint16_t cs = ReadRegister(uc, UC_X86_REG_CS);
  const std::uint16_t ip = ReadRegister(uc, UC_X86_REG_IP);
  if (outcome.failure.empty()) {
    if (err != UC_ERR_OK) {
      // Reaching the instruction limit is no error to Unicorn either, so only the final address
      // tells a return to the HLT from a run that was cut off.
      outcome.failure = std::string("the emulator stopped: ") + uc_strerror(err) + " at " + Hex4(cs) + ":" + Hex4(ip);
    } else if (Linear(cs, ip) != stop) {
      outcome.failure = "the code did not return to its caller within " + std::to_string(kInstructionLimit) +
                        " instructions (stopped at " + Hex4(cs) + ":" + Hex4(ip) + ")";
    }
  }
  for (const RegisterId& r : kRegisters) outcome.registers[r.name] = ReadRegister(uc, r.id);
  outcome.memory.resize(kMemorySize);
  uc_mem_read(uc, 0, outcome.memory.data(), kMemorySize);
  return outcome;
}
