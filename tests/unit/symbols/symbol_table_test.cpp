// Find and insert on the symbol table: every name found again with its own
// node after the table has grown many times, in any insertion order.
#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ManyNames() {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("N" + std::to_string(i * 7919 % 100003));
  // Names that differ only in length or in their last character.
  for (std::string n = "A"; n.size() < 40; n += 'A') names.push_back(n);
  names.push_back("AB");
  names.push_back("AC");
  names.push_back(std::string(255, 'Z'));
  std::shuffle(names.begin(), names.end(), std::mt19937(7));
  return names;
}

}  // namespace

TEST(SymbolTable, FindsEveryNameAfterGrowing) {
  SymbolTable table;
  EXPECT_EQ(FindSymbol(table, "X"), nullptr);
  const std::vector<std::string> names = ManyNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(InsertSymbol(table, names[i], symConstant, static_cast<std::int32_t>(i)));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const SymbolNode* node = FindSymbol(table, names[i]);
    ASSERT_NE(node, nullptr) << names[i];
    EXPECT_EQ(node->value, static_cast<std::int32_t>(i)) << names[i];
  }
  EXPECT_EQ(FindSymbol(table, "N"), nullptr);
  EXPECT_EQ(FindSymbol(table, ""), nullptr);
  EXPECT_EQ(FindSymbol(table, std::string(40, 'A')), nullptr);

  // Overwriting keeps the node and creates nothing.
  const SymbolNode* before = FindSymbol(table, "AB");
  EXPECT_FALSE(InsertSymbol(table, "AB", symLabel, -5));
  EXPECT_EQ(FindSymbol(table, "AB"), before);
  EXPECT_EQ(before->kind, symLabel);
  EXPECT_EQ(before->value, -5);
  EXPECT_EQ(table.nodes.size(), names.size());
}

TEST(SymbolTable, ACopyFindsItsOwnNodes) {
  SymbolTable table;
  for (const std::string& name : ManyNames()) InsertSymbol(table, name, symLabel, 1);
  SymbolTable copy = table;
  InsertSymbol(copy, "AB", symConstant, 2);
  EXPECT_EQ(FindSymbol(table, "AB")->value, 1);
  EXPECT_EQ(FindSymbol(copy, "AB")->value, 2);
  EXPECT_TRUE(InsertSymbol(copy, "NEW", symLabel, 3));
  EXPECT_EQ(FindSymbol(table, "NEW"), nullptr);
  table = copy;
  EXPECT_EQ(FindSymbol(table, "NEW")->value, 3);
  EXPECT_NE(FindSymbol(table, "NEW"), FindSymbol(copy, "NEW"));
}

// Name order: by unsigned character codes, the shorter first when one name
// is the start of the other; names alike in their first eight characters
// are told apart by the rest.
TEST(SymbolTable, NameOrderIsTheOrderOfTheNames) {
  std::vector<std::string> names = ManyNames();
  for (std::string n : {"LONGNAME1", "LONGNAME", "LONGNAME10", "LONGNAMF", "LONGNAM", "A\xff", "A\x80", "A"}) {
    names.push_back(n);
  }
  names.push_back(std::string("AB\0", 3));
  names.push_back(std::string("AB\0\0", 4));
  names.push_back(std::string("\0", 1));
  names.push_back(std::string(9, 'Q') + '\0');
  names.push_back(std::string(9, 'Q'));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> inserted = names;
  std::shuffle(inserted.begin(), inserted.end(), std::mt19937(11));
  SymbolTable table;
  for (const std::string& name : inserted) InsertSymbol(table, name, symLabel, 0);
  std::vector<std::string> listed;
  for (const OrderedSymbol& symbol : SymbolsInNameOrder(table)) listed.push_back(symbol.entry->name);
  EXPECT_EQ(listed, names);
}

// A name remembered as absent is found once it is added, whichever names
// share its place among those remembered, and a name remembered as found
// stays found; names too long to remember are looked up each time.
TEST(SymbolTable, AbsentNamesAreForgottenWhenAdded) {
  SymbolTable table;
  std::vector<std::string> names = {"MOV", "JMP", "ADD", std::string(16, 'L'), std::string(17, 'L'), ""};
  for (int i = 0; i < 300; ++i) names.push_back("W" + std::to_string(i));
  for (const std::string& name : names) EXPECT_EQ(FindUsuallyAbsentSymbol(table, Str255(name)), nullptr) << name;
  for (std::size_t i = 0; i < names.size(); i += 2) InsertSymbol(table, names[i], symLabel, static_cast<std::int32_t>(i));
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const SymbolNode* node = FindUsuallyAbsentSymbol(table, Str255(names[i]));
      if (i % 2 == 0) {
        ASSERT_NE(node, nullptr) << names[i];
        EXPECT_EQ(node->value, static_cast<std::int32_t>(i));
      } else {
        EXPECT_EQ(node, nullptr) << names[i];
      }
    }
  }
  // One search serves the insertion that follows it.
  const SymbolSearch search = SearchSymbol(table, "JMP");
  EXPECT_EQ(search.entry, 0u);
  const std::uint32_t number = AddSymbolAt(table, search, "JMP", symConstant, 9);
  EXPECT_EQ(FindSymbolNumber(table, "JMP"), number);
  EXPECT_EQ(FindUsuallyAbsentSymbol(table, "JMP")->value, 9);
  // A name remembered as found gives its node as it is now.
  InsertSymbol(table, "JMP", symLabel, 12);
  EXPECT_EQ(FindUsuallyAbsentSymbol(table, "JMP")->value, 12);
}
