// Proof by execution: each routine of the table is assembled into an inline
// statement, resolved the way the host compiler does at two different load
// addresses, called as a near routine in the emulator and checked against the
// registers, memory, host calls and console output it must produce. The same
// routine written for nasm must have the same effect, which checks the table
// and the resolver against an independent assembler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "execution_cases.h"
#include "inline_resolver.h"
#include "nasm_oracle.h"
#include "assembly/assemble.h"
#include "read_file.h"

namespace {

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

// A slip in the table must fail loudly rather than drop an expectation.
TEST(CaseTable, ReportsEveryLineItCannotRead) {
  const CaseTable table = ReadCaseTable(
      "case one\n"
      "expect AX=12G4\n"  // not a number
      "set SP=0000\n"     // the host's register
      "expect ZF=2\n"
      "check NOWHERE 00\n"  // no such variable
      "poke DS:0010\n"      // no bytes
      "expects AX=0000\n"
      "keys 'ab' 123\n"
      "variable V 0300 01 2\n"  // a single digit
      "variable W 0300 01 02\n"
      "check W+2 01\n"
      "source\n"
      " NOP\n",  // the block is not closed
      "table");
  EXPECT_EQ(table.errors.size(), 9u) << testing::PrintToString(table.errors);
  for (const std::string& error : table.errors) EXPECT_NE(error.find("table:"), std::string::npos) << error;
}

#if ZARVO_HAVE_UNICORN

// Two places a host compiler might put the statement; the second is odd, so
// no routine can work by relying on word alignment or on a round address.
constexpr std::uint16_t kLoadAddresses[] = {0x0500, 0x6C3B};

const char* LanguageName(TargetLanguage language) {
  return language == TargetLanguage::Pascal ? "Pascal" : "Modula2";
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char pair[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X ", b);
    text += pair;
  }
  return text;
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

HostAddresses HostsOf(const ExecutionCase& c) {
  HostAddresses hosts;
  for (const HostRoutine& routine : c.routines) hosts[routine.name] = routine.address;
  for (const HostVariable& variable : c.variables) hosts[variable.name] = variable.address;
  return hosts;
}

// Every way the outcome differs from what the case expects, one per line.
std::string Differences(const ExecutionCase& c, const MachineOutcome& outcome) {
  if (!outcome.failure.empty()) return outcome.failure + "\n";
  std::string diff;
  auto reg = [&](const std::string& name) { return outcome.registers.at(name); };
  if (reg("SP") != kInitialStackPointer) diff += "SP is " + Hex4(reg("SP")) + ": the stack is not balanced\n";
  for (const auto& [name, value] : c.expected) {
    if (reg(name) != value) diff += name + " is " + Hex4(reg(name)) + ", expected " + Hex4(value) + "\n";
  }
  for (const FlagBit& flag : kFlagBits) {
    auto wanted = c.flags.find(flag.name);
    bool actual = (reg("FLAGS") >> flag.bit) & 1;
    if (wanted != c.flags.end() && wanted->second != actual) {
      diff += std::string(flag.name) + " is " + (actual ? "1" : "0") + "\n";
    }
  }
  for (const MemoryExpectation& check : c.checks) {
    const std::uint32_t at = LinearOf(check.place, c.initial);
    std::vector<std::uint8_t> actual(outcome.memory.begin() + at, outcome.memory.begin() + at + check.bytes.size());
    if (actual != check.bytes) {
      diff += "memory at " + check.place.text + " is " + HexBytes(actual) + ", expected " + HexBytes(check.bytes) + "\n";
    }
  }
  for (const auto& [name, count] : c.calls) {
    auto actual = outcome.calls.find(name);
    int entered = actual == outcome.calls.end() ? -1 : actual->second;
    if (entered != count) diff += name + " entered " + std::to_string(entered) + " times, expected " + std::to_string(count) + "\n";
  }
  const std::string printed = c.prints.value_or("");
  if (outcome.printed != printed) diff += "printed \"" + outcome.printed + "\", expected \"" + printed + "\"\n";
  return diff;
}

// Assembles the case's source and checks its run at both load addresses;
// gives the resolved code at each load for the comparison with nasm.
std::vector<std::vector<std::uint8_t>> CheckAssembledRun(const ExecutionCase& c, TargetLanguage language) {
  std::vector<std::vector<std::uint8_t>> resolved;
  const AssemblyOutput plain = AssembleText(c.source, language, false);
  const AssemblyOutput commented = AssembleText(c.source, language, true);
  EXPECT_EQ(plain.errorCount, 0) << plain.console << plain.inl;
  EXPECT_EQ(plain.runtimeError, 0);
  if (plain.errorCount != 0 || plain.runtimeError != 0) return resolved;
  for (std::uint16_t load : kLoadAddresses) {
    SCOPED_TRACE("load address " + Hex4(load) + "\n" + plain.inl);
    const ResolvedCode code = ResolveInline(plain.inl, language, load, HostsOf(c));
    EXPECT_EQ(code.error, "");
    if (!code.error.empty()) return resolved;
    // The comments of the listed statements must not change the code.
    const ResolvedCode withComments = ResolveInline(commented.inl, language, load, HostsOf(c));
    EXPECT_EQ(withComments.error, "") << commented.inl;
    EXPECT_EQ(HexBytes(withComments.bytes), HexBytes(code.bytes)) << commented.inl;
    const MachineOutcome outcome = RunInlineCode(MachineRunOf(c, load, code.bytes));
    EXPECT_EQ(Differences(c, outcome), "") << "code: " << HexBytes(code.bytes);
    resolved.push_back(code.bytes);
  }
  return resolved;
}

// The nasm text of a case, placed at the load address, with the host names
// as absolute addresses.
std::string NasmProgram(const ExecutionCase& c, std::uint16_t load) {
  std::string program = "bits 16\ncpu 8086\norg 0x" + Hex4(load) + "\n";
  for (const HostRoutine& routine : c.routines) program += routine.name + " equ 0x" + Hex4(routine.address) + "\n";
  for (const HostVariable& variable : c.variables) program += variable.name + " equ 0x" + Hex4(variable.address) + "\n";
  return program + c.nasm;
}

void CheckNasmRun(const ExecutionCase& c, const std::vector<std::vector<std::uint8_t>>& resolved) {
  for (std::size_t i = 0; i < std::size(kLoadAddresses); ++i) {
    const std::uint16_t load = kLoadAddresses[i];
    SCOPED_TRACE("nasm, load address " + Hex4(load));
    const NasmBinary binary = AssembleWithNasm(NasmProgram(c, load));
    ASSERT_EQ(binary.error, "");
    const MachineOutcome outcome = RunInlineCode(MachineRunOf(c, load, binary.bytes));
    EXPECT_EQ(Differences(c, outcome), "") << "code: " << HexBytes(binary.bytes);
    if (c.identical && i < resolved.size()) {
      EXPECT_EQ(HexBytes(resolved[i]), HexBytes(binary.bytes)) << "the resolved code differs from nasm's";
    }
  }
}

struct CaseRun {
  ExecutionCase c;
  TargetLanguage language;
};

void PrintTo(const CaseRun& run, std::ostream* out) { *out << run.c.name << " (" << LanguageName(run.language) << ")"; }

std::string RoutineTablePath() { return std::string(ZARVO_EMULATOR_DATA_DIR) + "/routines.txt"; }

CaseTable RoutineTable() { return ReadCaseTable(ReadFile(RoutineTablePath()), "routines.txt"); }

std::vector<CaseRun> RoutineRuns() {
  std::vector<CaseRun> runs;
  for (const ExecutionCase& c : RoutineTable().cases) {
    if (c.pascal) runs.push_back({c, TargetLanguage::Pascal});
    if (c.modula2) runs.push_back({c, TargetLanguage::Modula2});
  }
  return runs;
}

std::string RunName(const testing::TestParamInfo<CaseRun>& info) {
  return info.param.c.name + "_" + LanguageName(info.param.language);
}

TEST(RoutineTable, IsReadableAndNamesEachCaseOnce) {
  const CaseTable table = RoutineTable();
  EXPECT_EQ(table.errors, std::vector<std::string>{});
  EXPECT_GE(table.cases.size(), 10u) << RoutineTablePath();
  std::set<std::string> names;
  for (const ExecutionCase& c : table.cases) {
    EXPECT_TRUE(names.insert(c.name).second) << "two cases named " << c.name;
    EXPECT_FALSE(c.source.empty()) << c.origin << ": no source";
  }
}

class RoutineRun : public testing::TestWithParam<CaseRun> {};

TEST_P(RoutineRun, HasItsEffectAtTwoLoadAddresses) {
  const CaseRun& run = GetParam();
  SCOPED_TRACE(run.c.origin);
  const auto resolved = CheckAssembledRun(run.c, run.language);
  if (run.c.nasm.empty()) return;
  if (!NasmAvailable()) {
    if (UnderCi()) {
      FAIL() << "nasm not installed: the cross-check with nasm cannot run";
    }
    GTEST_SKIP() << "nasm not installed: cross-check with nasm skipped";
  }
  CheckNasmRun(run.c, resolved);
}

INSTANTIATE_TEST_SUITE_P(Routines, RoutineRun, testing::ValuesIn(RoutineRuns()), RunName);

// Every example source examples/NAME.src that has an expectation file
// tests/runs/emulator/examples/NAME.emu is run the same way. The file holds the
// directives of the routine table without "source": one case, or several
// after "case" lines, each run on the example's source.
TEST(Examples, EveryExampleWithAnExpectationRuns) {
  const std::filesystem::path dir = std::filesystem::path(ZARVO_SOURCE_DIR) / "examples";
  const std::filesystem::path expectations = std::filesystem::path(ZARVO_EMULATOR_DATA_DIR) / ".." / "examples";
  int ran = 0;
  if (std::filesystem::is_directory(dir)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::filesystem::path source = entry.path();
      const std::string name = source.stem().string();
      const std::filesystem::path expectation = expectations / (name + ".emu");
      if (source.extension() != ".src" || !std::filesystem::exists(expectation)) continue;
      CaseTable table = ReadCaseTable(ReadFile(expectation), expectation.filename().string(), name);
      EXPECT_EQ(table.errors, std::vector<std::string>{});
      for (ExecutionCase& c : table.cases) {
        SCOPED_TRACE(source.string() + ", " + c.origin);
        EXPECT_TRUE(c.source.empty()) << "the source is the example's own";
        c.source = ReadFile(source);
        for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
          if (language == TargetLanguage::Pascal ? !c.pascal : !c.modula2) continue;
          SCOPED_TRACE(LanguageName(language));
          const auto resolved = CheckAssembledRun(c, language);
          if (!c.nasm.empty() && NasmAvailable()) CheckNasmRun(c, resolved);
        }
        ++ran;
      }
    }
  }
  RecordProperty("example_runs", ran);
}

#else

TEST(Execution, NeedsTheEmulator) {
  if (UnderCi()) {
    FAIL() << "libunicorn not installed: execution tests cannot run";
  }
  GTEST_SKIP() << "libunicorn not installed: execution tests skipped";
}

#endif

}  // namespace
