// The way back, proved by going there again: the source written for a
// statement assembles to an equivalent statement (the same bytes wherever
// the host places the code, whatever values the host names get), in both
// modes. The statements are ZARVO's own outputs (the golden cases, the
// examples, generated programs), old statements written by hand and random
// bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "disassemble_promises.h"
#include "read_file.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The promise for every statement of the text in both modes; where the text
// must be read and written without an error, also that.
void ExpectRoundTrip(const std::string& text, const std::string& what, bool mustBeWritable = true) {
  // A program of thousands of lines is named, not shown.
  const std::string shown = text.size() <= 4096 ? text : std::string();
  for (bool exact : {false, true}) {
    std::string input(1, static_cast<char>(exact ? kDisassembleExact : 0));
    input += text;
    const char* broken = BrokenDisassemblePromise(input);
    EXPECT_EQ(broken, nullptr) << what << (exact ? " (--exact)" : "") << ": " << broken << "\n" << shown;
    if (!mustBeWritable) continue;
    DisassembleOptions options;
    options.exact = exact;
    DisassembleResult result = DisassembleText(text, options);
    for (const Diagnostic& d : result.diagnostics) {
      ADD_FAILURE() << what << ": " << FormatDiagnostic("input", d) << shown;
    }
  }
}

std::vector<fs::path> InlineFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(ZARVO_SOURCE_DIR) / "tests/runs/golden/cases")) {
    if (fs::exists(entry.path() / "expected.inl")) files.push_back(entry.path() / "expected.inl");
  }
  for (const auto& entry : fs::directory_iterator(fs::path(ZARVO_SOURCE_DIR) / "tests/runs/examples/expected")) {
    if (entry.path().extension() == ".inl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every statement ZARVO wrote for the golden cases and the examples. A
// statement of a run with errors may hold items that are no host syntax
// (????); it is only held to the promise.
TEST(RoundTrip, GoldenCasesAndExamples) {
  std::vector<fs::path> files = InlineFiles();
  ASSERT_GT(files.size(), 20u);
  for (const fs::path& file : files) {
    std::string text = ReadFile(file);
    bool faulty = text.find("Errors occurred.") != std::string::npos;
    ExpectRoundTrip(text, file.string(), !faulty);
  }
}

// Old statements as people wrote them: < and >, decimals, words such as
// $0c08, comments between the elements, host names in any case.
TEST(RoundTrip, HandWrittenStatements) {
  const char* const texts[] = {
      "inline($b8/$0900/$cd/$21);   {mov ax,0900h; int 21h}",
      "inline($3e/$a0/>Flag/        { ds:mov al,byte ptr [>Flag] }\n"
      "       $3c/$01/              {    cmp al,1 }\n"
      "       $75/$02/              {    jne Done }\n"
      "       $b0/$00);             {    mov al,0 }",
      "inline(184/0/9/205/33);",
      "inline($B9/$0c08/$E2/$FE/$C3);",
      "inline($89/$C1/$01/$D8/$31/$C0/$85/$C8);",  // second encodings of register pairs
      "inline($8B/$06/>Total/$A1/>Total);",        // a longer form than ZARVO's, then ZARVO's
      "inline($E8/>PutCh-*-2/$E9/$1232-*/$EB/$FE);",
      "inline($BE/*+6/$EB/$02/$41/$42/$90);",  // a pointer to data inside the code
      "inline($66/$31/$C0/$0F/$A2/$8B);",      // a 386 prefix, a later opcode, a cut-off instruction
      "inline($EB/$01/$B8/$90/$90);",          // a jump into the middle of an instruction
      // Data behind a jump that, read as a jump, names a place inside or at
      // the distance of a near call to a host routine: the call stays whole.
      "inline($EB/$02/$EB/$02/$E8/>GetCh-*-2/$90);",
      "inline($EB/$02/$EB/$01/$E8/>GetCh-*-2/$90);",
      // ... or inside the instruction before the call, so that the bytes
      // read from there would take the call's opcode.
      "inline($EB/$03/$EB/$03/$90/$C5/$77/$00/$06/$1F/$84/$2D/$E8/>GetCh-*-2/$90);",
      "CODE (00B8H, 0034H, 0012H, 00CDH, 0021H);",
      "MODULE M; BEGIN CODE (0E8H, PUTCH-*-2, 0C3H) (* call and return *) END M.",
      "inline($B8/Loop/$E8/End-*-2);",  // host names that are words of the language
  };
  for (const char* text : texts) ExpectRoundTrip(text, "hand-written");
  // Host names as one-byte displacements and bytes.
  const char* const hostBytes[] = {
      "Inline($8B/$4E/<Count/$E3/$0C/$C4/$7E/<Dest/$8B/$46/<Value/$FC/$F3/$AB);",
      "inline($8A/$66/<Row/$EB/$01/<Row/$C3);",
      // Displacements longer than the 20 characters ZARVO reads between brackets.
      "inline($8B/$46/<OffsetOfTheCounter/$8B/$80/ScreenBufferSegmentOfs/$8B/$86/ShortName);",
  };
  for (const char* text : hostBytes) ExpectRoundTrip(text, "host bytes");
}

// Whole programs in both languages: EXT names in operands, DW and calls,
// labels with jumps forward and back, data inside the code.
TEST(RoundTrip, GeneratedPrograms) {
  const char* const lines[] = {
      "MOV AX,[BP+6]", "MOV CX,COUNT",   "MOV AL,FLAG",       "CALL PUTCH",    "JMP NEAR_L",
      "JNE SHORT_L",   "LOOP SHORT_L",   "MOV SI,SHORT_L",    "DW NEAR_L",     "DW BUFFER+2",
      "DB 1,2,'A'",    "REP MOVSB",      "ADD AX,1234H",      "XCHG AX,BX",    "LES DI,[BP+4]",
      "IN AL,DX",      "PUSH CS",        "MOV WORD PTR BUFFER,AX", "CALL 1234H", "SHL AX,CL",
      "MOV ES:[DI],AL", "INT 21H",       "RET 4",             "NOP",           "DB 66H",
  };
  std::mt19937 random(2027);
  for (int program = 0; program < 40; ++program) {
    std::string source = "PUTCH EXT\nCOUNT EXT\nFLAG EXT\nBUFFER EXT\n";
    int count = 8 + static_cast<int>(random() % 24);
    int shortAt = static_cast<int>(random() % count);
    int nearAt = static_cast<int>(random() % count);
    for (int i = 0; i < count; ++i) {
      if (i == shortAt) source += "SHORT_L: ";
      if (i == nearAt) source += "NEAR_L: ";
      source += std::string("        ") + lines[random() % std::size(lines)] + "\n";
    }
    if (shortAt >= count) source += "SHORT_L:\n";
    for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
      AssemblyOutput out = AssembleText(source, language, program % 2 == 0);
      if (out.errorCount != 0) continue;  // a short jump out of reach: no statement to read
      ExpectRoundTrip(out.inl, "generated program\n" + source);
    }
  }
}

// The benchmark's realistic programs of thousands of lines, in both
// languages, with and without their comments: EXT names, macros, procedures
// with labels, short and near jumps, calls of host routines, data between
// the code. Only statements this long hold data that, read as code, names a
// place inside a call's distance (seeds 22 and 25 of 3000 lines) or inside
// the instruction before a call (seed 32 of 3000 lines, 110 and 118 of 6000).
TEST(RoundTrip, BenchmarkPrograms) {
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "python3 is not installed; the benchmark's generator cannot run";
    GTEST_SKIP() << "python3 not found on the PATH: the round trip of the benchmark's programs skipped";
  }
  struct Program {
    int seed;
    int lines;
    TargetLanguage language;
    bool comments;
  };
  const Program programs[] = {
      {22, 3000, TargetLanguage::Pascal, true},      {25, 3000, TargetLanguage::Modula2, false},
      {32, 3000, TargetLanguage::Modula2, true},     {110, 6000, TargetLanguage::Pascal, false},
      {118, 6000, TargetLanguage::Modula2, true},
  };
  // One start of the generator writes them all (SEED.SRC).
  TempDir dir;
  std::string script = "import sys; sys.path.insert(0, '" ZARVO_SOURCE_DIR "/bench'); import generate";
  for (const Program& p : programs) {
    script += "; generate.write_workload('mixed', " + std::to_string(p.lines) + ", '" + dir.path.string() + "', " +
              std::to_string(p.seed) + ", '" + std::to_string(p.seed) + "')";
  }
  const std::string command = "python3 -c \"" + script + "\" > '" + (dir / "generate.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << dir.Read("generate.log");
  for (const Program& p : programs) {
    const std::string what = "the benchmark's mixed program of " + std::to_string(p.lines) + " lines, seed " +
                             std::to_string(p.seed) +
                             (p.language == TargetLanguage::Pascal ? ", Pascal" : ", Modula-2") +
                             (p.comments ? ", with comments" : "");
    AssemblyOutput out = AssembleText(dir.Read(std::to_string(p.seed) + ".SRC"), p.language, p.comments);
    ASSERT_EQ(out.errorCount, 0) << what;
    ExpectRoundTrip(out.inl, what);
  }
}

// Random bytes as a statement of byte literals and as raw bytes.
TEST(RoundTrip, RandomBytes) {
  std::mt19937 random(86);
  for (int n = 0; n < 60; ++n) {
    std::string bytes;
    std::size_t length = 1 + random() % 48;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(random() & 0xFF);
    std::string statement = "inline(";
    char item[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      std::snprintf(item, sizeof item, "%s$%02X", i == 0 ? "" : "/", static_cast<unsigned char>(bytes[i]));
      statement += item;
    }
    statement += ");";
    ExpectRoundTrip(statement, "random bytes");
    for (int bits : {int(kDisassembleBinary), kDisassembleBinary | kDisassembleExact | kDisassemblePascal,
                     kDisassembleBinary | 0x10}) {
      std::string input(1, static_cast<char>(bits));
      input += bytes;
      const char* broken = BrokenDisassemblePromise(input);
      EXPECT_EQ(broken, nullptr) << "raw bytes " << int(bits) << ": " << broken;
    }
  }
}

}  // namespace

namespace {

// Inputs that once broke the promise under the fuzzer, and its seeds.
TEST(RoundTrip, FuzzSeedsAndRegressions) {
  int inputs = 0;
  for (const char* folder : {"fuzz/disassemble_corpus", "fuzz/disassemble_regressions"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(ZARVO_SOURCE_DIR) / folder)) {
      if (entry.path().filename().string().starts_with(".")) continue;
      ++inputs;
      const char* broken = BrokenDisassemblePromise(ReadFile(entry.path()));
      EXPECT_EQ(broken, nullptr) << entry.path() << ": " << broken;
    }
  }
  EXPECT_GT(inputs, 10);
}

}  // namespace
