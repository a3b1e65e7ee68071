// The comment of a statement in the inline-code file: its fixed width, and
// no comment bracket of the host language inside it.
#include "output/inline_output.h"

#include <gtest/gtest.h>

TEST(InlineComment, FixedWidthAndNoCommentBracketsInside) {
  struct Case {
    const char* text;
    const char* comment;
  };
  const Case cases[] = {
      {"          CLC ", "(*          CLC                                *)"},
      {"", "(*                                             *)"},
      {"          DB '*)',1 ;(*x*)", "(*          DB '*]',1 ;[*x*]                   *)"},
      {"          DB '(*)'", "(*          DB '[*]'                           *)"},
      // cut at 45 characters
      {"          DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
       "(*          DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14*)"},
      // a bracket at the end would open a comment with the closing star
      {")X        NOP (", "(*)X        NOP (                              *)"},
      {"123456789012345678901234567890123456789012345(", "(*123456789012345678901234567890123456789012345*)"},
      {"12345678901234567890123456789012345678901234(", "(*12345678901234567890123456789012345678901234[*)"},
  };
  for (const Case& c : cases) {
    Str255 comment = InlineComment(c.text);
    EXPECT_EQ(comment.str(), c.comment);
    EXPECT_EQ(comment.size(), 49u);
  }
}
