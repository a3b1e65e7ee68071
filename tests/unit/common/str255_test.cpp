// The 255-character cut holds for every operation that can lengthen a text.
#include "common/str255.h"

#include <gtest/gtest.h>

#include <string>

TEST(Str255, EveryLengtheningOperationCutsAt255) {
  std::string long300(300, 'x');
  EXPECT_EQ(Str255(long300).size(), 255u);

  Str255 text(std::string(250, 'a'));
  // Only five places are left after 250 characters, so "01234" fits and "56789" is dropped.
  text.append("0123456789");
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.view().substr(250), "01234");

  Str255 full(std::string(255, 'b'));
  full.push_back('c');
  EXPECT_EQ(full.back(), 'b');
  // A full text drops an appended character, but an insertion at the front is kept and pushes the
  // tail out instead.
  full.insert(0, "XY");
  EXPECT_EQ(full.size(), 255u);
  EXPECT_TRUE(full.starts_with("XYbb"));

  EXPECT_EQ((Str255(std::string(200, 'd')) + std::string(100, 'e')).size(), 255u);
}

TEST(Str255, EraseSubstrAndFind) {
  Str255 text("MOV AX,BX");
  text.erase(0, 4);
  EXPECT_EQ(text, "AX,BX");
  EXPECT_EQ(text.find(','), 2u);
  EXPECT_EQ(text.substr(3), "BX");
  // A count past the end erases just what is there.
  text.erase(1, 100);
  EXPECT_EQ(text, "A");
  EXPECT_EQ(text.substr(5), "");
}
