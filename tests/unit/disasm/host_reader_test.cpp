// The reader of host statements: which statements a text holds, what each
// element is (its width, constant, names and location counter), its place,
// its comments, and the errors with the place of the element.
#include "disasm/host_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "1:$8B" per element: its width and its text, joined by blanks; statements
// joined by " | ".
std::string Shape(const HostReading& reading) {
  std::string out;
  for (const HostStatement& statement : reading.statements) {
    if (!out.empty()) out += " | ";
    std::string line;
    for (const HostElement& e : statement.elements) {
      if (!line.empty()) line += ' ';
      line += std::to_string(e.width) + ":" + e.text;
    }
    out += line;
  }
  return out;
}

std::string Errors(const HostReading& reading) {
  std::string out;
  for (const Diagnostic& d : reading.errors) {
    if (!out.empty()) out += " | ";
    out += std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.message;
  }
  return out;
}

struct FindCase {
  const char* text;
  const char* shape;
};

TEST(HostReader, FindsTheStatementsTheCompilerSees) {
  const FindCase cases[] = {
      {"INLINE($90);", "1:$90"},
      {"begin inline ($90/$91) end.", "1:$90 1:$91"},
      {"Inline\n  (\n$90);", "1:$90"},
      {"{ inline($91) } inline($90);", "1:$90"},
      {"(* inline($91) *) inline($90);", "1:$90"},
      {"s := 'inline($91)'; inline($90);", "1:$90"},
      {"s := 'it''s'; inline($90);", "1:$90"},
      {"// inline($91)\ninline($90);", "1:$90"},
      {"MyInline($91); inline($90);", "1:$90"},
      {"procedure P; inline; begin inline($90) end;", "1:$90"},
      {"Sys.Inline($91); inline($90);", "1:$90"},
      {"inline($90); inline($91);", "1:$90 | 1:$91"},
      // Pascal comments do not nest: the comment ends at the first *).
      {"(* (* *) inline($90);", "1:$90"},
      // A Modula-2 text: comments nest, strings also in double quotes.
      {"(* (* CODE (1) *) CODE (2) *) CODE (3);", "1:3"},
      {"s := \"CODE (1)\"; CODE (00B8H, 0034H);", "1:00B8H 1:0034H"},
      {"x := 1;", ""},
  };
  for (const FindCase& c : cases) {
    HostReading reading = ReadHostStatements(c.text);
    EXPECT_EQ(Errors(reading), "") << c.text;
    EXPECT_EQ(Shape(reading), c.shape) << c.text;
  }
  // The empty statement that ZARVO writes for a source without code.
  HostReading empty = ReadHostStatements("CODE (\n);\n");
  EXPECT_EQ(Errors(empty), "");
  ASSERT_EQ(empty.statements.size(), 1u);
  EXPECT_TRUE(empty.statements[0].elements.empty());
}

struct ElementCase {
  const char* items;  // inside INLINE( ... )
  int width;
  std::int32_t constant;
  std::int32_t location;
  const char* names;  // "+Count -Base"
};

TEST(HostReader, ReadsWidthsAndValuesOfElements) {
  const ElementCase cases[] = {
      {"$90", 1, 0x90, 0, ""},
      {"$0900", 2, 0x900, 0, ""},
      {"$0c08", 2, 0xC08, 0, ""},
      {"255", 1, 255, 0, ""},
      {"256", 2, 256, 0, ""},
      {"-1", 2, -1, 0, ""},
      {"'A'", 1, 65, 0, ""},
      {"''''", 1, 39, 0, ""},
      {"#13", 1, 13, 0, ""},
      {"<$1234", 1, 0x1234, 0, ""},
      {">5", 2, 5, 0, ""},
      {"$10+$20-1", 1, 0x2F, 0, ""},
      {"Count", 2, 0, 0, "+Count"},
      {"<Count", 1, 0, 0, "+Count"},
      {">Flag+2", 2, 2, 0, "+Flag"},
      {" *", 2, 0, 1, ""},  // "(*" would open a comment
      {" *+2", 2, 2, 1, ""},
      {" *$001F", 2, 0x1F, 1, ""},
      {" *0001FH", 2, 0x1F, 1, ""},
      {"$90 $91", 0, 0, 0, ""},  // two terms without an operator: refused
      {"PutCh-*-2", 2, -2, -1, "+PutCh"},
      {"$1232-*", 2, 0x1232, -1, ""},
      {"-(A-B)", 2, 0, 0, "-A +B"},
      {"1234H", 2, 0x1234, 0, ""},
  };
  for (const ElementCase& c : cases) {
    std::string text = std::string("inline(") + c.items + ");";
    HostReading reading = ReadHostStatements(text);
    if (c.width == 0) {
      EXPECT_NE(Errors(reading), "") << text;
      continue;
    }
    ASSERT_EQ(Errors(reading), "") << text;
    ASSERT_EQ(reading.statements.size(), 1u) << text;
    ASSERT_EQ(reading.statements[0].elements.size(), 1u) << text;
    const HostElement& e = reading.statements[0].elements[0];
    std::string names;
    for (const HostName& n : e.names) names += (names.empty() ? "" : " ") + std::string(n.sign < 0 ? "-" : "+") + n.spelling;
    EXPECT_EQ(e.width, c.width) << text;
    EXPECT_EQ(e.constant, c.constant) << text;
    EXPECT_EQ(e.locationCount, c.location) << text;
    EXPECT_EQ(names, c.names) << text;
  }
}

// The forms ZARVO writes read back in the statement's own language, with
// the origin mark of an ORG tied to the element after it.
TEST(HostReader, ReadsTheFormsZarvoWrites) {
  const char* const texts[] = {
      "INLINE(\n$90\n{*=256}\n/$B8/*$001F\n/$E8/PUTCH-*-2\n/$E8/$1232-*\n/$B0/<V\n);\n3 Errors occurred.\n",
      "CODE (\n0090H\n{*=256}\n,00B8H,*0001FH\n,00E8H,PUTCH-*-2\n,00E8H,01232H-*\n,00B0H,<V\n);\n",
  };
  for (const char* text : texts) {
    HostReading reading = ReadHostStatements(text);
    ASSERT_EQ(Errors(reading), "") << text;
    ASSERT_EQ(reading.statements.size(), 1u);
    const HostStatement& s = reading.statements[0];
    EXPECT_EQ(s.elements.size(), 9u);
    EXPECT_EQ(Shape(reading).substr(0, 1), "1");
    ASSERT_EQ(s.origins.size(), 1u);
    EXPECT_EQ(s.origins[0].element, 1u);
    EXPECT_EQ(s.origins[0].address, 256);
    EXPECT_TRUE(s.comments.empty());
    const HostElement& pointer = s.elements[2];
    EXPECT_EQ(pointer.width, 2);
    EXPECT_EQ(pointer.constant, 0x1F);
    EXPECT_EQ(pointer.locationCount, 1);
    EXPECT_EQ(s.elements[6].constant, 0x1232);
    EXPECT_EQ(s.elements[8].width, 1);
    EXPECT_EQ(s.elements[8].names.size(), 1u);
  }
}

struct ErrorCase {
  const char* text;
  const char* errors;
};

TEST(HostReader, RefusesWhatCannotBeReadAtTheElement) {
  const ErrorCase cases[] = {
      {"inline($90//$91);", "1:12 empty element"},
      {"inline($90/);", "1:12 empty element"},
      {"inline($90/\n  $91+);", "2:3 operator without a term"},
      {"inline(<);", "1:8 operator without a term"},
      {"inline($90/$10000);", "1:12 value beyond a word"},
      {"inline($FFFF+$FFFF+$FFFF+$FFFF+$FFFF);", "1:8 value beyond a word"},
      {"inline($90/$91;", "1:15 unbalanced parentheses: the statement ends before its )"},
      {"inline($90/($91);", "1:17 unbalanced parentheses: the statement ends before its )"},
      {"inline($90/($91/$92));", "1:12 unbalanced parentheses: ( without )"},
      {"x; inline($90/\n$91", "1:4 unbalanced parentheses: no ) closes the statement"},
      {"inline($90/'AB');", "1:12 a string of 2 characters is no element"},
      {"inline($/1);", "1:8 $ without hexadecimal digits"},
      {"inline(12AB);", "1:8 malformed number"},
      {"inline($90/?);", "1:12 unexpected character '?'"},
      {"CODE (00B8H/1);", "1:12 unexpected character '/'"},
      // Reading goes on with the next statement.
      {"inline($90/); inline(+);", "1:12 empty element | 1:22 operator without a term"},
  };
  for (const ErrorCase& c : cases) {
    HostReading reading = ReadHostStatements(c.text);
    EXPECT_EQ(Errors(reading), c.errors) << c.text;
  }
}

// The elements with their places and the comments with their elements as
// the reader gives them, from the element `from` on; "!" and the errors
// where it refuses the text.
std::string Reading(const std::string& text, std::size_t from) {
  HostReading reading = ReadHostStatements(text);
  if (!reading.errors.empty()) return "!" + Errors(reading);
  std::string out;
  for (const HostStatement& s : reading.statements) {
    for (std::size_t i = from; i < s.elements.size(); ++i) {
      const HostElement e = s.elements[i];
      out += std::to_string(e.line) + ":" + std::to_string(e.column) + " " + std::to_string(e.width) + ":" +
             std::to_string(e.constant) + ":" + std::string(e.text) + " ";
    }
    for (const HostComment& c : s.comments) out += "{" + std::to_string(c.element - from) + " " + c.text + "}";
    for (const OriginMark& o : s.origins) out += "{*" + std::to_string(o.element - from) + "}";
  }
  return out;
}

// The elements after a separator are read apart from the first one of a
// statement (nearly all of them are plain numbers): a spelling must come
// back alike in both places, or be refused alike.
TEST(HostReader, ReadsAnElementAlikeAfterASeparator) {
  const char* const spellings[] = {
      "$8B",        "$0c08",       "$FFFF",       "$FF",       "$0",      "$10000",  "$12345",  "$8BH",
      "$8B_",       "$",           "$ 8B",        "$8B+1",     "$8B-$01", "$8B $90", "$C3)",    "$C3",
      "$C3 {ret}",  "$C3 (* r *)", "$C3 // r\n", "$C3{*=256}", "$C3\r\n", "\t$C3\n ", "$C3//",
  };
  for (const char* spelling : spellings) {
    // Both put the spelling at the start of line 2.
    std::string first = Reading(std::string("inline(\n") + spelling + "/$90);", 0);
    std::string second = Reading(std::string("inline($90/\n") + spelling + "/$90);", 1);
    EXPECT_EQ(second, first) << spelling;
  }
}

std::string Comments(const HostStatement& s) {
  std::string out;
  for (const HostComment& c : s.comments) {
    if (!out.empty()) out += " | ";
    out += std::to_string(c.element) + (c.ownLine ? " own " : " ") + c.text;
  }
  return out;
}

TEST(HostReader, TiesEachCommentToTheElementsOfItsLine) {
  const char* text =
      "inline($3e/$a0/>Flag/        { ds:mov al,byte ptr [>Flag] }\n"
      "       $3c/$01/              {    cmp al,1 }\n"
      "       { the jump }\n"
      "       (* jne *) $75/$12 // done\n"
      "       /$90);  { nop\n at the end }\n";
  HostReading reading = ReadHostStatements(text);
  ASSERT_EQ(Errors(reading), "");
  ASSERT_EQ(reading.statements.size(), 1u);
  EXPECT_EQ(Comments(reading.statements[0]),
            "0 ds:mov al,byte ptr [>Flag] | 3 cmp al,1 | 5 own the jump | 5 jne | 5 done | 7 nop  at the end");

  // ZARVO's own comments: in column 25, on the line below items that leave
  // no room (DB bytes); a statement without code has its comment alone.
  HostReading zarvo = ReadHostStatements(
      "INLINE(\n"
      "$90                     (*START     NOP  ;do nothing                   *)\n"
      "/$01/$02\n"
      "                        (*          DB 1,2                             *)\n"
      "                        (*X         EQU 5                              *)\n"
      "/$F8                    (*          CLC                                *)\n"
      ");\n");
  ASSERT_EQ(zarvo.statements.size(), 1u);
  EXPECT_EQ(Comments(zarvo.statements[0]), "0 START     NOP  ;do nothing | 1 DB 1,2 | 3 own X         EQU 5 | 3 CLC");
}

}  // namespace

namespace {

struct BoundCase {
  const char* text;
  const char* shape;   // when it is read
  const char* errors;  // when it is past a bound
};

// Reading is bounded by the parts of the statements and by the statements,
// not by the text around them; past a bound only the bound is reported.
TEST(HostReader, StopsAtTheBoundsOfItsParts) {
  ReadBounds bounds;
  bounds.parts = 4;
  bounds.statements = 2;
  const BoundCase cases[] = {
      {"inline($90/$91/$92/$93);", "1:$90 1:$91 1:$92 1:$93", ""},
      {"inline($90/$91/$92/$93/$94);", "", "0:0 more than the bound of 4 elements, names and comments"},
      // Each host name and each comment inside a statement is a part.
      {"inline(A+B-C);", "2:A+B-C", ""},
      {"inline(A+B-C/$90);", "", "0:0 more than the bound of 4 elements, names and comments"},
      {"inline($90 {a} (*b*) // c\n);", "1:$90", ""},
      {"inline($90 {a} (*b*) {c} {d});", "", "0:0 more than the bound of 4 elements, names and comments"},
      {"inline({*=1} $90 {*=2} {*=3});", "1:$90", ""},
      {"inline({*=1} $90 {*=2} {*=3} {*=4});", "", "0:0 more than the bound of 4 elements, names and comments"},
      // ... the parts of every statement together.
      {"inline($90/$91); inline($92/$93);", "1:$90 1:$91 | 1:$92 1:$93", ""},
      {"inline($90/$91); inline($92/$93/$94);", "", "0:0 more than the bound of 4 elements, names and comments"},
      // Empty comments and what stands outside the statements cost nothing.
      {"{a} (*b*) // c\ninline($90 {} {  } {} {} {}); {d} 'e' (*f*)", "1:$90", ""},
      {"inline($90); inline();", "1:$90 | ", ""},
      {"inline($90); inline(); inline();", "", "0:0 more than the bound of 2 statements"},
      // An error before the bound gives way to the bound.
      {"inline(/); inline(); inline();", "", "0:0 more than the bound of 2 statements"},
  };
  for (const BoundCase& c : cases) {
    HostReading reading = ReadHostStatements(c.text, bounds);
    EXPECT_EQ(Shape(reading), c.shape) << c.text;
    EXPECT_EQ(Errors(reading), c.errors) << c.text;
    EXPECT_EQ(reading.pastBound, *c.errors != '\0') << c.text;
  }
}

}  // namespace
