// The symbol section of the listing.
#include "output/symbol_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_run.h"

// Fills a symbol table, lists it and compares the whole text, so spacing and row order count as
// much as values. Insertion order differs from the expected name order, and each kind has its own
// mark: = for a constant, * for a label, a colon for macros and externals. A macro's body follows
// its row unchanged, with L& still unreplaced.
TEST(SymbolListing, WorkedExample) {
  TestRun run;
  MacroDefinition delay{.formals = "COUNT", .nextLetter = 'A', .body = {" MOV CX,COUNT", "L& LOOP L&"}};
  InsertSymbol(run.ctx.symbols, "START", symLabel, 0x100);
  InsertSymbol(run.ctx.symbols, "COUNT", symConstant, 10);
  InsertSymbol(run.ctx.symbols, "PUTCH", symExternal, 0);
  InsertSymbol(run.ctx.symbols, "DELAY", symMacro, 0, &delay);
  ListSymbols(run.ctx.prn, run.ctx.symbols);
  EXPECT_EQ(run.Listing(),
            "COUNT    = 000A\n"
            "DELAY    : MACRO COUNT\n"
            " MOV CX,COUNT\n"
            "L& LOOP L&\n"
            "PUTCH    : EXTERN\n"
            "START    * 0100\n");
}

TEST(SymbolListing, NameOrderFieldAndValues) {
  TestRun run;
  MacroDefinition bare;                          // no formals, empty body
  MacroDefinition blankLine{.formals = "", .nextLetter = 'A', .body = {"  "}};  // a stored empty line
  const char* names[] = {"_", "Z", "L2", "L10", "ABC", "AB", "LONGNAME2", "LONGNAME1", "9"};
  // Sorting uses the full name though only eight characters print, so LONGNAME1 and LONGNAME2 give
  // two rows that look alike. L10 precedes L2 because the order is by character, not number.
  for (const char* name : names) InsertSymbol(run.ctx.symbols, name, symConstant, 1);
  // Inserting an existing name overwrites its kind and value, so no second row appears. Values
  // print as their low 16 bits: -1 as FFFF, 0x12345 as 2345.
  InsertSymbol(run.ctx.symbols, "AB", symConstant, -1);
  InsertSymbol(run.ctx.symbols, "ABC", symLabel, 0x12345);
  InsertSymbol(run.ctx.symbols, "Z", symMacro, 0, &bare);
  InsertSymbol(run.ctx.symbols, "_", symMacro, 0, &blankLine);
  ListSymbols(run.ctx.prn, run.ctx.symbols);
  EXPECT_EQ(run.Listing(),
            "9        = 0001\n"
            "AB       = FFFF\n"
            "ABC      * 2345\n"
            "L10      = 0001\n"
            "L2       = 0001\n"
            "LONGNAME = 0001\n"
            "LONGNAME = 0001\n"
            "Z        : MACRO \n"
            "_        : MACRO \n"
            "  \n");
}

TEST(SymbolListing, EmptyTableAndManyAscendingNames) {
  TestRun empty;
  ListSymbols(empty.ctx.prn, empty.ctx.symbols);
  EXPECT_EQ(empty.Listing(), "");

  TestRun run;
  std::string expected;
  for (int i = 0; i < 600; ++i) {
    char name[8];
    // Zero padding makes name order equal counting order, so expected can be built in the same
    // loop.
    std::snprintf(name, sizeof name, "L%04d", i);
    InsertSymbol(run.ctx.symbols, name, symLabel, i);
    char line[24];
    std::snprintf(line, sizeof line, "%-8s * %04X\n", name, i);
    expected += line;
  }
  ListSymbols(run.ctx.prn, run.ctx.symbols);
  EXPECT_EQ(run.Listing(), expected);
}
