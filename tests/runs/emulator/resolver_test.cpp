// The resolver against hand-written statements: every symbolic item form at a
// chosen load address, and the texts no host compiler would accept. Driven by
// data/resolver.txt.
#include "inline_resolver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "case_table.h"

namespace {

// The statement around one line of items; "\n" in the table is a line end.
std::string Statement(TargetLanguage language, const std::string& items) {
  std::string body;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items.compare(i, 2, "\\n") == 0) {
      body += "\r\n";
      ++i;
    } else {
      body += items[i];
    }
  }
  return std::string(language == TargetLanguage::Pascal ? "INLINE(" : "CODE (") + "\r\n" + body + "\r\n);\r\n";
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char pair[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%s%02X", text.empty() ? "" : " ", b);
    text += pair;
  }
  return text;
}

TEST(Resolver, TableOfItemForms) {
  int cases = 0;
  for (const CaseRow& row : ReadCaseTable(std::string(ZARVO_EMULATOR_DATA_DIR) + "/resolver.txt")) {
    const std::vector<std::string>& f = row.fields;
    ASSERT_EQ(f.size(), 5u) << row.where;
    const TargetLanguage language = f[0] == "P" ? TargetLanguage::Pascal : TargetLanguage::Modula2;
    const auto load = static_cast<std::uint16_t>(std::stoul(f[1], nullptr, 16));
    HostAddresses hosts;
    std::istringstream names(f[2]);
    for (std::string pair; names >> pair;) {
      hosts[pair.substr(0, pair.find('='))] = static_cast<std::uint16_t>(std::stoul(pair.substr(pair.find('=') + 1), nullptr, 16));
    }
    const ResolvedCode code = ResolveInline(Statement(language, f[3]), language, load, hosts);
    if (f[4] == "error") {
      EXPECT_NE(code.error, "") << row.where << "\n  gave " << HexBytes(code.bytes);
    } else {
      EXPECT_EQ(code.error, "") << row.where;
      EXPECT_EQ(HexBytes(code.bytes), f[4]) << row.where;
    }
    ++cases;
  }
  EXPECT_GT(cases, 20);
}

TEST(Resolver, RefusesAStatementWithoutItsOpeningOrClosing) {
  EXPECT_NE(ResolveInline("CODE (\r\n0090H\r\n);\r\n", TargetLanguage::Pascal, 0, {}).error, "");
  EXPECT_NE(ResolveInline("INLINE(\r\n$90\r\n", TargetLanguage::Pascal, 0, {}).error, "");
  // The error line after the closing is no part of the statement.
  EXPECT_EQ(HexBytes(ResolveInline("INLINE(\r\n$90\r\n);\r\n1 Errors occurred.\r\n", TargetLanguage::Pascal, 0, {}).bytes),
            "90");
}

}  // namespace
