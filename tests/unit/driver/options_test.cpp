// The command-line reader: which words are options, how their arguments are
// taken, what the later of two settings does, and every refusal.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "read_file.h"

namespace {

// The settings that differ from a bare command line, in a fixed order, then
// the positional parameters after "|".
std::string Describe(const CommandLine& line) {
  std::string text;
  // The space goes in front of every word but the first, so text stays empty when no setting was
  // given and the result then begins with " |".
  auto add = [&](const std::string& word) { text += (text.empty() ? "" : " ") + word; };
  // The order of these lines fixes the order of an expected string, not the order on the command
  // line: {"-q", "PROG", "-p"} must be written as "pascal quiet | PROG". A new setting needs a
  // line here, or the cases below cannot notice it.
  if (line.inlinePath) add("o=" + *line.inlinePath);
  if (line.listingPath) add("l=" + *line.listingPath);
  if (line.noListing) add("no-listing");
  // Nothing is printed unless a language option was given, so "not set" stays apart from an
  // explicit Modula-2. Of two language options the later one shows: "-p -m" gives "modula2".
  if (line.language) add(*line.language == TargetLanguage::Pascal ? "pascal" : "modula2");
  if (line.comments) add("comments");
  // Predefines come out in the order they are stored, with their letter case kept: "-D A" and
  // "-Da" give both D:A and D:a. An empty expression prints the bare name, without "=".
  for (const Predefine& d : line.defines) add("D:" + d.name + (d.expression.empty() ? "" : "=" + d.expression));
  if (line.quiet) add("quiet");
  if (line.strict) add("strict");
  if (line.diagnostics) add("diagnostics");
  // Each flag is printed by itself, so implied settings become visible: "--diagnostics" is
  // expected to give "diagnostics warnings", while "--fatal-warnings" alone must not turn on
  // "warnings".
  if (line.warnings) add("warnings");
  if (line.fatalWarnings) add("fatal-warnings");
  if (line.dependencies) add("MD");
  if (line.dependencyPath) add("MF=" + *line.dependencyPath);
  // Targets add up instead of replacing each other, one MT word for each. They are printed without
  // quoting, so the target "b c" appears as "MT=b c".
  for (const std::string& t : line.dependencyTargets) add("MT=" + t);
  if (line.phonyTargets) add("MP");
  if (line.macroDepth) add("depth=" + std::to_string(*line.macroDepth));
  // The expected value 5000000000 does not fit in 32 bits, so the line limit needs a wider type
  // than the depth, which is refused above 4294967295.
  if (line.macroLines) add("lines=" + std::to_string(*line.macroLines));
  // The size is printed in bytes after its suffix was applied: 64M becomes 64 * 1048576 =
  // 67108864, and 3G becomes 3 * 1073741824 = 3221225472.
  if (line.maxOutput) add("output=" + std::to_string(*line.maxOutput));
  // The bar is written even when nothing stands on either side of it, which keeps a setting from
  // being mistaken for a positional.
  text += " |";
  for (const std::string& p : line.positionals) text += " " + p;
  return text;
}

// Every command line here must be accepted. Describe turns the parsed result into one string, so a
// setting that is wrongly present fails a case just as a missing one does.
TEST(CommandLine, SettingsAndPositionals) {
  struct Case {
    std::vector<std::string> params;
    std::string settings;
    // True as soon as any option word was seen, even one that changes no setting: a lone "--"
    // counts, but "-" is a positional and does not.
    bool optionsGiven;
  };
  // In a group, the first letter that takes an argument uses up the rest of the word: "-qpcl-" is
  // q, p, c, then l with the argument "-". If nothing is left, the next word is taken even when it
  // looks like an option, so "-qo" "-x" names the file "-x". "--no-listing" and "-l" cancel each
  // other, and the later one holds. Only the first "--" ends the options; a second one is a
  // positional.
  const Case cases[] = {
      {{}, " |", false},
      {{"PROG", "Y", "P"}, " | PROG Y P", false},
      // Options stand anywhere up to "--"; the positionals keep their order.
      {{"PROG", "-q", "--strict"}, "quiet strict | PROG", true},
      {{"-q", "PROG", "-p"}, "pascal quiet | PROG", true},
      {{"PROG", "-o", "out/x.INL"}, "o=out/x.INL | PROG", true},
      {{"PROG", "Y", "-c", "P", "-q"}, "comments quiet | PROG Y P", true},
      {{"-", "Y"}, " | - Y", false},
      {{"-q", "-"}, "quiet | -", true},
      {{"PROG", "-", "-"}, " | PROG - -", false},
      {{"--", "-q"}, " | -q", true},
      {{"-q", "--", "--", "x"}, "quiet | -- x", true},
      {{"PROG", "--", "-p", "-q"}, " | PROG -p -q", true},
      // Short and long forms, grouped short options, attached arguments.
      {{"-o", "a.inl", "-l", "a.prn", "P"}, "o=a.inl l=a.prn | P", true},
      {{"--inline", "a.inl", "--listing=a.prn", "P"}, "o=a.inl l=a.prn | P", true},
      {{"-oa.inl", "-qpcl-", "P"}, "o=a.inl l=- pascal comments quiet | P", true},
      {{"-qo", "-x", "P"}, "o=-x quiet | P", true},
      {{"--inline=-", "P"}, "o=- | P", true},
      {{"-p", "-m", "P"}, "modula2 | P", true},
      {{"--modula2", "--pascal", "--comments", "P"}, "pascal comments | P", true},
      {{"-l", "a", "--no-listing", "P"}, "no-listing | P", true},
      {{"--no-listing", "-l", "a", "P"}, "l=a | P", true},
      {{"-D", "A", "-DB=100H", "--define", "C=2*8+1", "--define=D=1=1", "-Da", "P"},
       "D:A D:B=100H D:C=2*8+1 D:D=1=1 D:a | P", true},
      {{"-w", "--strict", "P"}, "strict warnings | P", true},
      {{"--diagnostics", "P"}, "diagnostics warnings | P", true},
      {{"--fatal-warnings", "P", "-Werror"}, "fatal-warnings | P", true},
      // The options of one dash and several letters, with their arguments
      // attached or next; -MF implies -MD.
      {{"-MD", "P"}, "MD | P", true},
      {{"P", "-MF", "d/p.d", "-MTa.INL", "-MT", "b c", "-MP"}, "MD MF=d/p.d MT=a.INL MT=b c MP | P", true},
      {{"-MD", "-MFx.d", "-MT", "-MP", "P"}, "MD MF=x.d MT=-MP | P", true},
      {{"--macro-depth", "100000", "--macro-lines=5000000000", "--max-output", "64M", "P"},
       "depth=100000 lines=5000000000 output=67108864 | P", true},
      {{"--max-output=1", "--max-output=2k", "--max-output", "3G", "P"}, "output=3221225472 | P", true},
      {{"--macro-depth=4294967295", "P"}, "depth=4294967295 | P", true},
  };
  for (const Case& c : cases) {
    // The parameters do not include the name of the program: the first element is already an
    // option or a positional.
    const CommandLine line = ParseCommandLine(c.params);
    std::string words;
    for (const std::string& p : c.params) words += " " + p;
    // The refusal is part of the message, so a command line refused by mistake shows the parser's
    // own reason.
    EXPECT_EQ(line.action, CommandAction::Run) << words << ": " << line.refusal;
    EXPECT_EQ(Describe(line), c.settings) << words;
    EXPECT_EQ(line.optionsGiven, c.optionsGiven) << words;
  }
}

// Words are judged from left to right, and the first that settles the outcome wins: "-h --bad" is
// Help, while "--bad --help" is refused.
TEST(CommandLine, HelpVersionAndRefusals) {
  struct Case {
    std::vector<std::string> params;
    CommandAction action;
    // Empty for Help and Version, which must leave no refusal text behind.
    std::string refusal;
  };
  // The limits are tested one step past the end: 4294967296 is 2^32, and 17179869184G is 2^34 *
  // 2^30 = 2^64, one more than 64 bits hold, so a product that wrapped to 0 would give the wrong
  // message. A bad letter in a group is named alone ("-qx" reports '-x'), but "-MDX" is reported
  // whole. The fourth positional is refused wherever it stands, even after "--" or before
  // "--help".
  const Case cases[] = {
      {{"--help"}, CommandAction::Help, ""},
      {{"-h", "--bad"}, CommandAction::Help, ""},
      {{"-qh"}, CommandAction::Help, ""},
      {{"--version", "PROG"}, CommandAction::Version, ""},
      {{"-V"}, CommandAction::Version, ""},
      // What comes before help still counts.
      {{"--bad", "--help"}, CommandAction::Refused, "unrecognized option '--bad'"},
      {{"--HELP"}, CommandAction::Refused, "unrecognized option '--HELP'"},
      {{"--hel"}, CommandAction::Refused, "unrecognized option '--hel'"},
      {{"-x", "P"}, CommandAction::Refused, "unrecognized option '-x'"},
      {{"-qx", "P"}, CommandAction::Refused, "unrecognized option '-x'"},
      {{"--quiet=yes", "P"}, CommandAction::Refused, "option '--quiet' doesn't allow an argument"},
      {{"-o"}, CommandAction::Refused, "option '-o' requires an argument"},
      {{"P", "--listing"}, CommandAction::Refused, "option '--listing' requires an argument"},
      // A second source is no setting.
      {{"A", "Y", "P", "B"}, CommandAction::Refused,
       "unexpected parameter 'B' after LANGUAGE: one run assembles one source; run zarvo once per source, or use a "
       "make rule"},
      {{"A", "B", "-q", "C", "--", "D"}, CommandAction::Refused,
       "unexpected parameter 'D' after LANGUAGE: one run assembles one source; run zarvo once per source, or use a "
       "make rule"},
      {{"A", "Y", "P", "B", "--help"}, CommandAction::Refused,
       "unexpected parameter 'B' after LANGUAGE: one run assembles one source; run zarvo once per source, or use a "
       "make rule"},
      {{"P", "-MT", "t"}, CommandAction::Refused, "option '-MT' needs -MD or -MF"},
      {{"P", "-MP"}, CommandAction::Refused, "option '-MP' needs -MD or -MF"},
      {{"P", "-MD", "-MF"}, CommandAction::Refused, "option '-MF' requires an argument"},
      {{"P", "-MF", "-"}, CommandAction::Refused, "invalid argument '-' for '-MF': the dependencies go to a file"},
      {{"P", "-MD", "-MT", ""}, CommandAction::Refused, "invalid argument '' for '-MT': the target is empty"},
      {{"P", "-MDX"}, CommandAction::Refused, "unrecognized option '-MDX'"},
      {{"P", "-Werrors"}, CommandAction::Refused, "unrecognized option '-Werrors'"},
      {{"P", "--MD"}, CommandAction::Refused, "unrecognized option '--MD'"},
      {{"--listing"}, CommandAction::Refused, "option '--listing' requires an argument"},
      {{"-q", "-D"}, CommandAction::Refused, "option '-D' requires an argument"},
      {{"--inline=", "P"}, CommandAction::Refused, "invalid argument '' for '--inline': the file name is empty"},
      {{"-D", "=5", "P"}, CommandAction::Refused, "invalid argument '=5' for '-D': the name is empty"},
      {{"-DX=", "P"}, CommandAction::Refused, "invalid argument 'X=' for '-D': the expression after = is empty"},
      // The core decides which names and expressions it takes.
      {{"-D", "1X", "P"}, CommandAction::Refused,
       "invalid argument '1X' for '-D': the name 1X does not begin with a letter"},
      {{"-DAX=1", "P"}, CommandAction::Refused, "invalid argument 'AX=1' for '-D': the name AX is a register"},
      {{"-DX=Y+1", "P"}, CommandAction::Refused,
       "invalid argument 'X=Y+1' for '-D': the expression of X names a symbol; only numbers and operators can be "
       "used"},
      {{"--macro-depth", "0", "P"}, CommandAction::Refused,
       "invalid argument '0' for '--macro-depth': not a positive number"},
      {{"--macro-depth=-5", "P"}, CommandAction::Refused,
       "invalid argument '-5' for '--macro-depth': not a positive number"},
      {{"--macro-depth", "4294967296", "P"}, CommandAction::Refused,
       "invalid argument '4294967296' for '--macro-depth': too large (at most 4294967295)"},
      {{"--macro-lines", "1e6", "P"}, CommandAction::Refused,
       "invalid argument '1e6' for '--macro-lines': not a positive number"},
      {{"--macro-lines", "12K", "P"}, CommandAction::Refused,
       "invalid argument '12K' for '--macro-lines': not a positive number"},
      {{"--macro-lines=", "P"}, CommandAction::Refused,
       "invalid argument '' for '--macro-lines': not a positive number"},
      {{"--max-output", "K", "P"}, CommandAction::Refused,
       "invalid argument 'K' for '--max-output': not a positive size"},
      {{"--max-output", "0M", "P"}, CommandAction::Refused,
       "invalid argument '0M' for '--max-output': not a positive size"},
      {{"--max-output", "5T", "P"}, CommandAction::Refused,
       "invalid argument '5T' for '--max-output': not a positive size"},
      {{"--max-output", "17179869184G", "P"}, CommandAction::Refused,
       "invalid argument '17179869184G' for '--max-output': too large (at most 18446744073709551615)"},
      // Options ask for a source on the command line; the prompts are for
      // an empty command line only.
      {{"-q"}, CommandAction::Refused, "no source file given"},
      {{"--"}, CommandAction::Refused, "no source file given"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.params);
    std::string words;
    for (const std::string& p : c.params) words += " " + p;
    EXPECT_EQ(line.action, c.action) << words;
    // The text is compared in full, so a changed wording, also in the messages about names and
    // expressions, must be changed in the table too.
    EXPECT_EQ(line.refusal, c.refusal) << words;
  }
}

// Every option row appears in the usage text, no line of which is wider
// than a terminal.
TEST(CommandLine, HelpNamesEveryOption) {
  // The added newline lets the first line of the usage text match the search for "\n  " like the
  // others.
  const std::string help = "\n" + OptionHelp();
  // Each entry is the start of a row after its two-space indent, so the description behind it may
  // change freely. Four more spaces stand where a short form is absent. The space after "-MD" and
  // "-MP" makes the name end there.
  for (const char* spelled : {"-o, --inline FILE", "-l, --listing FILE", "    --no-listing", "-p, --pascal",
                              "-m, --modula2", "-c, --comments", "-D, --define NAME[=EXPR]", "-q, --quiet",
                              "    --strict", "    --diagnostics", "-w, --warnings", "    --macro-depth N",
                              "    --macro-lines N", "    --max-output SIZE", "-d, --disassemble", "    --binary",
                              "    --origin N", "    --exact", "    --statement N", "-h, --help", "-V, --version",
                              "-Werror, --fatal-warnings", "-MD ", "-MF FILE", "-MT TARGET", "-MP "}) {
    EXPECT_NE(help.find(std::string("\n  ") + spelled), std::string::npos) << spelled;
  }
  std::size_t start = 0;
  // Each round measures one line without its newline, then starts behind it. A last line counts
  // only if a newline closes it.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

// Every option of the usage text is documented in the manual page (where
// roff writes a minus as "\-"), the README and the manual.
TEST(CommandLine, EveryOptionIsDocumented) {
  // The paths start at the source tree given by the build, so the result does not depend on the
  // directory the test runs in.
  auto read = [](const char* name) { return ReadFile(std::filesystem::path(ZARVO_SOURCE_DIR) / name); };
  const std::string manPage = read("doc/zarvo.1");
  const std::string readme = read("README.md");
  const std::string manual = read("doc/manual.md");
  const std::string help = OptionHelp();
  // Group 1 is the name after a single dash, group 2 the long form beside it, and group 3 a long
  // form that stands alone. "  -o, --inline FILE" gives "o" and "inline"; "      --strict" gives
  // only group 3.
  const std::regex option(R"((?:^|\n)  (?:-(\w+)(?:, --([a-z0-9-]+))?|    --([a-z0-9-]+)))");
  int options = 0;
  // The iterator refers to both help and option without copying them, so they must be named
  // objects that outlive the loop.
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
    ++options;
    // A group that took no part in the match yields an empty string, so name is empty just for
    // rows without any long form.
    std::string name = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
    if (name.empty()) {
      // -MD and its kin have no long form.
      const std::string spelled = (*it)[1].str();
      EXPECT_NE(manPage.find("\\-" + spelled), std::string::npos) << "-" << spelled << " in doc/zarvo.1";
      // The backquote ties the match to the start of a code span, while the open end lets an
      // argument follow the name.
      EXPECT_NE(readme.find("`-" + spelled), std::string::npos) << "-" << spelled << " in README.md";
      EXPECT_NE(manual.find("`-" + spelled), std::string::npos) << "-" << spelled << " in doc/manual.md";
      continue;
    }
    std::string roff = "\\-\\-";
    // Dashes inside the name need the escape as well: "no-listing" is searched for as
    // "\-\-no\-listing".
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manPage.find(roff), std::string::npos) << "--" << name << " in doc/zarvo.1";
    EXPECT_NE(readme.find("`--" + name), std::string::npos) << "--" << name << " in README.md";
    EXPECT_NE(manual.find("`--" + name), std::string::npos) << "--" << name << " in doc/manual.md";
    // Rows with both forms must have both documented, so "-Werror" is looked up as well as
    // "--fatal-warnings".
    if ((*it)[1].matched) {
      std::string shortName = (*it)[1].str();
      EXPECT_NE(manPage.find("\\-" + shortName), std::string::npos) << "-" << shortName << " in doc/zarvo.1";
      EXPECT_NE(readme.find("`-" + shortName), std::string::npos) << "-" << shortName << " in README.md";
      EXPECT_NE(manual.find("`-" + shortName), std::string::npos) << "-" << shortName << " in doc/manual.md";
    }
  }
  // Without this count a pattern that matched nothing would let the loop pass without checking
  // anything. Adding or removing a usage row means changing the number.
  EXPECT_EQ(options, 27);
}

}  // namespace

// One answer is given to both functions, which must judge it independently: "Y" turns comments on
// and leaves Modula-2, "P" selects Pascal and leaves comments off.
TEST(Options, CommentAndLanguage) {
  struct Case {
    const char* answer;
    bool comments;
    TargetLanguage language;
  };
  // Upper and lower case are equal, and whole words work like their first letter. A leading space
  // is not skipped, so " y" leaves comments off. Empty and unknown answers are no error: they mean
  // no comments and Modula-2.
  const Case cases[] = {
      {"yes", true, TargetLanguage::Modula2},   {"Y", true, TargetLanguage::Modula2},
      {"y", true, TargetLanguage::Modula2},     {"N", false, TargetLanguage::Modula2},
      {"x", false, TargetLanguage::Modula2},    {"", false, TargetLanguage::Modula2},
      {" y", false, TargetLanguage::Modula2},   {"pascal", false, TargetLanguage::Pascal},
      {"P", false, TargetLanguage::Pascal},     {"p", false, TargetLanguage::Pascal},
      {"M", false, TargetLanguage::Modula2},    {"modula", false, TargetLanguage::Modula2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommentOptionOn(c.answer), c.comments) << "answer '" << c.answer << "'";
    EXPECT_EQ(LanguageOption(c.answer), c.language) << "answer '" << c.answer << "'";
  }
}
