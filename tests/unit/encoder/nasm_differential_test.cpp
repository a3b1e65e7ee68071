// The encoder checked against an independent assembler: every form of the
// generator is encoded and rendered by ZARVO and assembled by nasm, and the
// machine code must agree byte for byte. The one accepted difference is the
// register-to-register form, where both operands are registers and ZARVO
// fixes which of them goes into the reg field (the direction bit of MOV and
// the arithmetic group, the operand order of XCHG and TEST).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/context.h"
#include "encoder_test_support.h"
#include "nasm_forms.h"
#include "expr/code_items.h"
#include "read_file.h"

namespace {

using encoder_test::DualForm;

bool NasmAvailable() { return std::system("nasm -v >/dev/null 2>&1") == 0; }

std::string Hex(const std::vector<unsigned char>& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  return out.empty() ? "(none)" : out.substr(0, out.size() - 1);
}

// nasm output: the forms one after the other, then a table of their start
// offsets (one more than there are forms, for the end of the last).
struct NasmResult {
  bool ok = false;
  std::string log;
  std::vector<unsigned char> image;
  std::vector<std::uint32_t> starts;
};

NasmResult AssembleWithNasm(const std::vector<DualForm>& forms, const std::filesystem::path& dir) {
  NasmResult r;
  std::ofstream src(dir / "forms.asm");
  src << "bits 16\ncpu 8086\norg 0\n";
  for (std::size_t i = 0; i < forms.size(); ++i) src << "f" << i << ": " << forms[i].nasm << "\n";
  src << "f" << forms.size() << ":\n";
  for (std::size_t i = 0; i <= forms.size(); ++i) src << "dd f" << i << "\n";
  src.close();
  std::string command = "nasm -f bin -w-all -o '" + (dir / "forms.bin").string() + "' '" + (dir / "forms.asm").string() +
                        "' >'" + (dir / "nasm.log").string() + "' 2>&1";
  r.ok = std::system(command.c_str()) == 0;
  r.log = ReadFile(dir / "nasm.log");
  if (!r.ok) return r;
  const std::string image = ReadFile(dir / "forms.bin");
  r.image.assign(image.begin(), image.end());
  std::size_t tableBytes = 4 * (forms.size() + 1);
  if (r.image.size() < tableBytes) {
    r.ok = false;
    return r;
  }
  std::size_t table = r.image.size() - tableBytes;
  for (std::size_t i = 0; i <= forms.size(); ++i) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | r.image[table + 4 * i + k];
    r.starts.push_back(v);
  }
  return r;
}

// Rendered Pascal items, all of them byte literals, as bytes; false if an
// item is anything else.
bool ParseByteLiterals(std::string_view rendered, std::vector<unsigned char>& bytes) {
  std::string text(rendered);
  if (text.empty()) return false;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, '/')) {
    if (item.size() != 3 || item[0] != '$') return false;
    bytes.push_back(static_cast<unsigned char>(std::stoul(item.substr(1), nullptr, 16)));
  }
  return true;
}

// Both operands registers: the same operation with the two registers in
// the other fields, by the direction bit (opcodes 00-3B and 88-8B) or with
// the operands exchanged (XCHG and TEST).
bool SameRegisterToRegister(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != 2 || b.size() != 2 || (a[1] & 0xC0) != 0xC0 || (b[1] & 0xC0) != 0xC0) return false;
  bool swapped = (a[1] & 7) == ((b[1] >> 3) & 7) && ((a[1] >> 3) & 7) == (b[1] & 7);
  if (!swapped) return false;
  if (a[0] == b[0]) return a[0] >= 0x84 && a[0] <= 0x87;
  bool directionPair = (a[0] ^ b[0]) == 0x02;
  bool hasDirection = (a[0] < 0x40 && (a[0] & 7) < 4) || (a[0] >= 0x88 && a[0] <= 0x8B);
  return directionPair && hasDirection;
}

}  // namespace

TEST(NasmDifferential, EveryAcceptedFormMatchesNasm) {
  if (!NasmAvailable()) {
    if (std::getenv("CI") != nullptr) FAIL() << "nasm is not installed; the differential test cannot run";
    GTEST_SKIP() << "nasm not found on the PATH: differential test against nasm skipped";
  }
  std::vector<DualForm> forms = encoder_test::GenerateDualForms();
  ASSERT_GT(forms.size(), 5000u);

  auto dir = std::filesystem::temp_directory_path() / ("zarvo-nasm-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  NasmResult nasm = AssembleWithNasm(forms, dir);
  ASSERT_TRUE(nasm.ok) << "nasm failed (sources kept in " << dir << "):\n" << nasm.log.substr(0, 4000);

  AsmContext ctx;
  ctx.language = TargetLanguage::Pascal;
  ctx.passNumber = 2;
  int mismatches = 0;
  for (std::size_t i = 0; i < forms.size() && mismatches < 40; ++i) {
    std::uint32_t start = nasm.starts[i];
    std::vector<unsigned char> expected(nasm.image.begin() + start, nasm.image.begin() + nasm.starts[i + 1]);
    const CodeItems items = encoder_test::Encode(ctx, forms[i].zarvo);
    std::vector<unsigned char> actual;
    std::string problem;
    if (items.empty()) {
      problem = "rejected";
    } else {
      std::uint8_t count = items.ByteCount(ctx.language);
      ctx.locationCounter = static_cast<std::int32_t>(start + count);
      std::int32_t errorsBefore = ctx.diagnostics.errorCount;
      Reporter reports(ctx.diagnostics, {});
      RenderedCode rendered;
      RenderItems(ItemRenderingOf(ctx, reports), static_cast<std::int32_t>(start), ctx.locationCounter, items, true,
                  rendered);
      if (ctx.diagnostics.errorCount != errorsBefore || !ParseByteLiterals(rendered.view(), actual))
        problem = "rendered as " + std::string(rendered.view()) + " from " + encoder_test::Shown(items, ctx.language);
    }
    if (problem.empty() && actual != expected && !SameRegisterToRegister(actual, expected))
      problem = "ZARVO " + Hex(actual);
    if (!problem.empty()) {
      ++mismatches;
      ADD_FAILURE() << forms[i].zarvo << "  |  " << forms[i].nasm << "\n  nasm  " << Hex(expected) << "\n  " << problem;
    }
  }
  if (mismatches == 0) std::filesystem::remove_all(dir);
  std::printf("[ info     ] %zu forms compared with nasm\n", forms.size());
}
