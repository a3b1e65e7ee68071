// The page's way back: the source as the program writes it, and the links
// from each source line to the host lines whose elements it writes, across
// statements and origin marks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disasm/disassemble.h"
#include "web/page_disassembly.h"

namespace {

// Reads the packed result in the order page_disassembly.h gives.
struct Unpacked {
  std::string source;
  std::uint32_t diagnostics = 0;
  // Both numbers count from 1, so a source line needs 1 taken off before it indexes a vector.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links;  // host line, source line
};

// Holds only a view, so the packed string must outlive the reader. Each read moves at_ forward,
// which means calls must follow the packed order exactly.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::uint32_t Number() {
    std::uint32_t value = 0;
    // The lowest byte comes first: 02 01 00 00 reads as 2 + 256 = 258. Without the unsigned char
    // cast, a byte of 0x80 or more could sign-extend and set the higher bits too.
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_++])) << (8 * i);
    return value;
  }
  std::string Text() {
    const std::uint32_t length = Number();
    std::string text(bytes_.substr(at_, length));
    at_ += length;
    return text;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

Unpacked Unpack(const std::string& packed) {
  Reader reader(packed);
  Unpacked result;
  result.source = reader.Text();
  result.diagnostics = reader.Number();
  for (std::uint32_t i = 0; i < result.diagnostics; ++i) {
    // Diagnostic fields are read only to move past them, since the links start after the last
    // note; just the count is kept.
    reader.Number();  // severity
    reader.Number();  // line
    reader.Number();  // column
    reader.Text();
    reader.Text();
    const std::uint32_t notes = reader.Number();
    for (std::uint32_t n = 0; n < notes; ++n) {
      reader.Number();
      reader.Number();
      reader.Text();
    }
  }
  const std::uint32_t links = reader.Number();
  for (std::uint32_t i = 0; i < links; ++i) {
    // Read into a local first because C++ leaves the order of evaluating arguments open, and two
    // Number() calls in one list could swap the pair.
    const std::uint32_t host = reader.Number();
    result.links.emplace_back(host, reader.Number());
  }
  EXPECT_TRUE(reader.AtEnd());
  return result;
}

// Empty lines are kept so that index n - 1 stays line n; text after the last newline is dropped.
// "a\n\nb" gives "a" and "".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

}  // namespace

TEST(PageDisassembly, LinksEachSourceLineToTheHostLinesOfItsBytes) {
  const std::string host =
      "begin\n"
      "  inline($B8/$01/$00   { MOV AX,1 }\n"  // 2
      "    /$90);\n"                          // 3
      "  inline({*=256} $C3);\n"              // 4
      "end.\n";
  DisassembleOptions options;
  options.inputName = "two.pas";
  const Unpacked page = Unpack(DisassembleForPage(host, "two.pas", 0));
  // Link line numbers refer to this source, so it must match what the plain text call gives for
  // the same input and name.
  EXPECT_EQ(page.source, DisassembleText(host, options).source);
  EXPECT_EQ(page.diagnostics, 0u);
  const std::vector<std::string> lines = Lines(page.source);
  // Adds one entry per matching link, in link order, so the exact comparisons below also catch
  // duplicate or extra links.
  const auto hostLinesOf = [&](std::string_view part) {
    std::vector<std::uint32_t> found;
    for (const auto& [hostLine, sourceLine] : page.links) {
      if (lines.at(sourceLine - 1).find(part) != std::string::npos) found.push_back(hostLine);
    }
    return found;
  };
  EXPECT_EQ(hostLinesOf("MOV     AX,1"), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(hostLinesOf("NOP"), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(hostLinesOf("RET"), (std::vector<std::uint32_t>{4}));  // after the ORG of the origin mark
  EXPECT_EQ(hostLinesOf("ORG"), (std::vector<std::uint32_t>{}));
  EXPECT_EQ(hostLinesOf("; ==== statement 2 of 2"), (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(hostLinesOf("(statement 1 of 2)"), (std::vector<std::uint32_t>{2}));
}

TEST(PageDisassembly, AnUnreadableTextGivesItsErrorsAndNoLinks) {
  // $ZZ is not a hex number; this one bad element leaves the whole source empty, although $C3
  // before it is valid.
  const Unpacked page = Unpack(DisassembleForPage("begin inline($C3/$ZZ); end.\n", "bad", 0));
  EXPECT_EQ(page.source, "");
  EXPECT_EQ(page.diagnostics, 1u);
  EXPECT_TRUE(page.links.empty());
}
