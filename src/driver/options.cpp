// The option rows of the command line and the one loop that reads them.
#include "driver/options.h"

#include <cctype>
#include <limits>

namespace {

// What a row does with its argument (empty for a row without one). A
// non-empty result refuses the argument, for the reason it names.
using ApplyOption = std::string (*)(CommandLine&, std::string_view argument);

// One row serves both the parser and the help text. An empty argument field means the option takes
// none, and the readers then pass an empty view to apply. The three spellings are independent, and
// a row may leave out any it lacks.
struct OptionRow {
  char shortName;             // '\0': long form only
  std::string_view longName;  // without the leading "--"
  std::string_view argument;  // name of the argument in the usage text; empty: none
  std::string_view help;      // "\n" starts a continuation line
  // A plain function pointer, so the lambdas of the table must stay without captures; all state
  // goes through the CommandLine they are given.
  ApplyOption apply;
  // The spelling with one dash and several letters ("MD" for -MD) that
  // other tools' users know; empty: none.
  std::string_view singleDash = {};
};

// A repeated option replaces the earlier path. The optional stays unset when the name is refused,
// so an engaged path is never empty.
std::string SetPath(std::optional<std::string>& path, std::string_view argument) {
  if (argument.empty()) return "the file name is empty";
  path = std::string(argument);
  return {};
}

// Only the first = separates name from expression: "A=B=1" defines A with the expression B=1.
// Without any =, substr takes the whole argument as the name and the expression stays empty.
std::string SetDefine(CommandLine& line, std::string_view argument) {
  std::size_t equals = argument.find('=');
  Predefine define{std::string(argument.substr(0, equals)), {}};
  if (equals != std::string_view::npos) {
    define.expression = std::string(argument.substr(equals + 1));
    // The core reads an empty expression as 1, which "NAME=" does not mean.
    if (define.expression.empty()) return "the expression after = is empty";
  }
  // The check comes before the push, so a refused definition never enters the list. Definitions
  // are kept in the order given.
  std::string problem = CheckPredefine(define);
  if (!problem.empty()) return problem;
  line.defines.push_back(std::move(define));
  return {};
}

// An address: decimal, or hexadecimal written with an H after it or 0x
// before it.
std::string SetOrigin(CommandLine& line, std::string_view argument) {
  // The two notations exclude each other: "0x10" and "10H" both give 16, while "0x10H" is refused
  // because the H is left among the digits. A bare "FFFF" is refused too, since without a mark the
  // base is 10.
  std::string_view digits = argument;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && (digits.back() == 'H' || digits.back() == 'h')) {
    base = 16;
    digits.remove_suffix(1);
  }
  if (digits.empty()) return "not an address";
  std::uint32_t value = 0;
  for (char c : digits) {
    // A character that is no digit of either base becomes 99, so the one comparison with base
    // refuses both a stray sign and a letter in a decimal number.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
    if (d >= base) return "not an address";
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    // Testing after each digit keeps value at most 0FFFFH before the next multiplication, so it
    // cannot wrap however many digits follow.
    if (value > 0xFFFF) return "beyond 0FFFFH";
  }
  line.origin = static_cast<std::uint16_t>(value);
  return {};
}

// The limit is the largest value Number can hold, so the narrowing cast loses nothing. A refused
// argument leaves target as it was, and the reason goes back to Apply for the message.
template <typename Number>
std::string SetCount(std::optional<Number>& target, std::string_view argument, bool sizeSuffixes) {
  std::uint64_t value = 0;
  std::string reason = ParseCount(argument, sizeSuffixes, std::numeric_limits<Number>::max(), value);
  if (reason.empty()) target = static_cast<Number>(value);
  return reason;
}

// The order of the rows is the order of the help text. FindSingleDash takes the first row that
// fits, so a row with an argument must not stand before one whose singleDash begins with its own
// spelling. Options that set the same field override each other from left to right.
constexpr OptionRow kOptionRows[] = {
    {'o', "inline", "FILE", "write the inline-code statement to FILE\n(- is standard output)",
     [](CommandLine& l, std::string_view a) { return SetPath(l.inlinePath, a); }},
    {'l', "listing", "FILE", "write the listing to FILE (- is standard output)",
     [](CommandLine& l, std::string_view a) {
       // The listing options undo each other, so the last one wins: after "--no-listing -l A" the
       // listing goes to A, and in the opposite order there is no path left.
       l.noListing = false;
       return SetPath(l.listingPath, a);
     }},
    {'\0', "no-listing", "", "write no listing",
     [](CommandLine& l, std::string_view) {
       l.noListing = true;
       l.listingPath.reset();
       return std::string();
     }},
    {'p', "pascal", "", "Pascal INLINE statement (as LANGUAGE P)",
     [](CommandLine& l, std::string_view) {
       l.language = TargetLanguage::Pascal;
       return std::string();
     }},
    {'m', "modula2", "", "Modula-2 CODE statement (the default)",
     [](CommandLine& l, std::string_view) {
       l.language = TargetLanguage::Modula2;
       return std::string();
     }},
    {'c', "comments", "", "copy the source into the inline-code file as\ncomments (as COMMENTS Y)",
     [](CommandLine& l, std::string_view) {
       l.comments = true;
       return std::string();
     }},
    {'D', "define", "NAME[=EXPR]", "define NAME as a constant before pass 1\n(value 1 without =EXPR)", SetDefine},
    {'I', "include-dir", "DIR", "look for INCLUDE files in DIR after the directory\nof the including file (repeatable, in order)",
     [](CommandLine& l, std::string_view a) {
       if (a.empty()) return std::string("the directory is empty");
       l.includeDirs.emplace_back(a);
       return std::string();
     }},
    {'q', "quiet", "", "print nothing but errors on the console",
     [](CommandLine& l, std::string_view) {
       l.quiet = true;
       return std::string();
     }},
    {'\0', "strict", "", "after assembly errors exit with status 1 and\nkeep the previous inline-code file",
     [](CommandLine& l, std::string_view) {
       l.strict = true;
       return std::string();
     }},
    {'\0', "diagnostics", "",
     "report each error once, on standard error, as\nFILE:LINE:COLUMN: error: MESSAGE: TEXT (implies -w)",
     [](CommandLine& l, std::string_view) {
       // Both flags are set here because the rest of the parser does not derive one from the
       // other.
       l.diagnostics = true;
       l.warnings = true;
       return std::string();
     }},
    {'w', "warnings", "", "report warnings on standard error in the same form",
     [](CommandLine& l, std::string_view) {
       l.warnings = true;
       return std::string();
     }},
    {'\0', "fatal-warnings", "", "with --strict, warnings fail the run as errors do",
     [](CommandLine& l, std::string_view) {
       l.fatalWarnings = true;
       return std::string();
     },
     "Werror"},
    {'\0', "", "", "write make dependencies to NAME.d beside the\ninline-code file",
     [](CommandLine& l, std::string_view) {
       l.dependencies = true;
       return std::string();
     },
     "MD"},
    {'\0', "", "FILE", "write the make dependencies to FILE (implies -MD)",
     [](CommandLine& l, std::string_view a) {
       // Standard output carries the console or an output already.
       if (a == kStandardStream) return std::string("the dependencies go to a file");
       // Setting the flag here lets -MF stand alone; the test at the end of ParseCommandLine looks
       // at this flag and not at the path.
       l.dependencies = true;
       return SetPath(l.dependencyPath, a);
     },
     "MF"},
    {'\0', "", "TARGET", "make TARGET the target of the dependencies\n(repeatable; default: the two outputs)",
     [](CommandLine& l, std::string_view a) {
       if (a.empty()) return std::string("the target is empty");
       l.dependencyTargets.emplace_back(a);
       return std::string();
     },
     "MT"},
    {'\0', "", "", "add a phony target for each included file",
     [](CommandLine& l, std::string_view) {
       l.phonyTargets = true;
       return std::string();
     },
     "MP"},
    {'\0', "macro-depth", "N", "let macro expansions nest N deep (default 65535)",
     [](CommandLine& l, std::string_view a) { return SetCount(l.macroDepth, a, false); }},
    {'\0', "macro-lines", "N", "let the macro expansions of a run make N lines\n(default 4000000)",
     [](CommandLine& l, std::string_view a) { return SetCount(l.macroLines, a, false); }},
    {'\0', "max-output", "SIZE", "let each output grow to SIZE bytes (default 1G;\nK, M, G: KiB, MiB, GiB)",
     [](CommandLine& l, std::string_view a) { return SetCount(l.maxOutput, a, true); }},
    {'d', "disassemble", "", "write ZARVO source for the INLINE( or CODE (\nstatements of SOURCE, a host program, unit or\nfragment (to -o FILE or standard output)",
     [](CommandLine& l, std::string_view) {
       l.disassemble = true;
       return std::string();
     }},
    {'\0', "binary", "", "with -d: SOURCE is raw machine code",
     [](CommandLine& l, std::string_view) {
       l.binary = true;
       return std::string();
     }},
    {'\0', "origin", "N", "with --binary: the address of the first byte\n(decimal, or hexadecimal with H or 0x)", SetOrigin},
    {'\0', "exact", "", "with -d: keep every byte, also where ZARVO writes\nan instruction with other bytes of the same length",
     [](CommandLine& l, std::string_view) {
       l.exact = true;
       return std::string();
     }},
    {'\0', "statement", "N", "with -d: only the N-th statement of SOURCE",
     [](CommandLine& l, std::string_view a) { return SetCount(l.statement, a, false); }},
    {'h', "help", "", "show this text and exit",
     [](CommandLine& l, std::string_view) {
       l.action = CommandAction::Help;
       return std::string();
     }},
    {'V', "version", "", "show the version and exit",
     [](CommandLine& l, std::string_view) {
       l.action = CommandAction::Version;
       return std::string();
     }},
};

// Rows without a short name hold '\0' there, so that value must not count as a match.
const OptionRow* FindShort(char name) {
  for (const OptionRow& row : kOptionRows) {
    if (row.shortName != '\0' && row.shortName == name) return &row;
  }
  return nullptr;
}

// The name must match in full; abbreviations are not accepted. The test for an empty longName
// matters for a word such as "--=x", whose empty name would otherwise match the first row that has
// only a one-dash spelling.
const OptionRow* FindLong(std::string_view name) {
  for (const OptionRow& row : kOptionRows) {
    if (!row.longName.empty() && row.longName == name) return &row;
  }
  return nullptr;
}

// The row of a word of one dash and several letters, the whole word or
// (for a row with an argument) its start; argument is what follows then.
const OptionRow* FindSingleDash(std::string_view body, std::string_view& argument, bool& attached) {
  // With "-MFout.d" the MF row matches the start and yields "out.d"; with "-MF" alone attached is
  // false and the caller fetches the next parameter. "-MDX" matches nothing, because a row without
  // an argument must fit the whole word.
  for (const OptionRow& row : kOptionRows) {
    if (row.singleDash.empty() || !body.starts_with(row.singleDash)) continue;
    if (body.size() == row.singleDash.size()) {
      attached = false;
      return &row;
    }
    if (!row.argument.empty()) {
      argument = body.substr(row.singleDash.size());
      attached = true;
      return &row;
    }
  }
  return nullptr;
}

// Applies one row; false when the line is refused.
bool Apply(CommandLine& line, const OptionRow& row, std::string_view spelled, std::string_view argument) {
  // An empty string from the row means success. Otherwise the reason ends the message, as in:
  // invalid argument '0' for '--statement': not a positive number.
  std::string reason = row.apply(line, argument);
  if (reason.empty()) return true;
  line.action = CommandAction::Refused;
  line.refusal = "invalid argument '" + std::string(argument) + "' for '" + std::string(spelled) + "': " + reason;
  return false;
}

// What a refusal of a second source says.
constexpr std::string_view kOneSourcePerRun =
    "one run assembles one source; run zarvo once per source, or use a make rule";

// Y, N, P or M, alone or beginning a word such as "yes" or "Modula-2".
bool IsDocumentedSetting(std::string_view value) {
  // The first letter alone does not decide: "paper.asm" begins with p, but its dot makes it no
  // setting, so RefuseFilesAsSettings goes on to ask whether it names a file.
  if (value.empty() || std::string_view("YyNnPpMm").find(value.front()) == std::string_view::npos) return false;
  for (char c : value) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

// Returns false so that a reader can record the refusal and stop in one statement.
bool Refuse(CommandLine& line, std::string reason) {
  line.action = CommandAction::Refused;
  line.refusal = std::move(reason);
  return false;
}

// Reads the option at params[at] (and its argument, which may be the next
// parameter); false when the reading ends there.
bool ReadOption(CommandLine& line, const std::vector<std::string>& params, std::size_t& at) {
  // The reference is bound before nextParameter moves at, so word stays the option itself even
  // after its argument has been taken.
  const std::string& word = params[at];
  // Advancing at through the reference makes the loop in ParseCommandLine skip the argument. The
  // parameter is taken as it stands, even with a leading dash: "-o --strict" names the file
  // "--strict".
  auto nextParameter = [&](std::string_view spelled, std::string& argument) {
    if (at + 1 >= params.size()) return Refuse(line, "option '" + std::string(spelled) + "' requires an argument");
    argument = params[++at];
    return true;
  };
  if (word.rfind("--", 0) == 0) {
    std::string_view body = std::string_view(word).substr(2);
    std::size_t equals = body.find('=');
    std::string spelled = "--" + std::string(body.substr(0, equals));
    const OptionRow* row = FindLong(body.substr(0, equals));
    if (row == nullptr) return Refuse(line, "unrecognized option '" + spelled + "'");
    std::string argument;
    if (row->argument.empty()) {
      if (equals != std::string_view::npos) return Refuse(line, "option '" + spelled + "' doesn't allow an argument");
    } else if (equals != std::string_view::npos) {
      // "--listing=" hands over an empty argument and does not reach for the next parameter;
      // SetPath then refuses it.
      argument = std::string(body.substr(equals + 1));
    } else if (!nextParameter(spelled, argument)) {
      return false;
    }
    return Apply(line, *row, spelled, argument);
  }
  std::string_view attachedArgument;
  bool attached = false;
  // The spellings of several letters are tried before the cluster, or "-MD" would be read as the
  // letters M and D.
  if (const OptionRow* row = FindSingleDash(std::string_view(word).substr(1), attachedArgument, attached)) {
    std::string spelled(1, '-');
    spelled += row->singleDash;
    std::string argument(attachedArgument);
    if (!row->argument.empty() && !attached && !nextParameter(spelled, argument)) return false;
    return Apply(line, *row, spelled, argument);
  }
  // Letters without an argument may be joined, and the first one that takes an argument ends the
  // cluster: "-qwoOUT" sets quiet and warnings and then gives "OUT" to -o. If nothing follows the
  // letter, the next parameter is its argument.
  for (std::size_t i = 1; i < word.size(); ++i) {
    std::string spelled = std::string("-") + word[i];
    const OptionRow* row = FindShort(word[i]);
    // An unknown first letter is no cluster of letters: the word as written
    // (-MDX, -Werrors) says more than its first letter would.
    if (row == nullptr) return Refuse(line, "unrecognized option '" + (i == 1 ? word : spelled) + "'");
    if (row->argument.empty()) {
      if (!Apply(line, *row, spelled, {})) return false;
      // Help or version ends the reading at once, so in "-hx" the unknown x is not reported.
      if (line.action != CommandAction::Run) return false;
      continue;
    }
    std::string argument = word.substr(i + 1);
    if (argument.empty() && !nextParameter(spelled, argument)) return false;
    return Apply(line, *row, spelled, argument);
  }
  return true;
}

}  // namespace

// Reads from left to right and stops at the first refusal, help or version, so whichever comes
// first decides the action. Checks between options wait until the loop is done, which leaves their
// order on the command line free.
CommandLine ParseCommandLine(const std::vector<std::string>& params) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t at = 0; at < params.size(); ++at) {
    const std::string& word = params[at];
    // Only the first "--" ends the options; a later one is an ordinary parameter.
    if (word == "--" && !optionsEnded) {
      line.optionsGiven = true;
      optionsEnded = true;
      continue;
    }
    // A lone "-" and an empty parameter are shorter than two characters and count as positionals,
    // not as options.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      // A second source would otherwise be read as a setting, or dropped.
      if (line.positionals.size() == 3) {
        Refuse(line, "unexpected parameter '" + word + "' after LANGUAGE: " + std::string(kOneSourcePerRun));
        return line;
      }
      line.positionals.push_back(word);
      continue;
    }
    line.optionsGiven = true;
    // Both tests are needed: a long "--help" makes ReadOption return true, and only the changed
    // action shows that reading must stop.
    if (!ReadOption(line, params, at) || line.action != CommandAction::Run) return line;
  }
  // An empty command line is not refused: it comes back as Run without positionals. Once an option
  // or "--" was given, a source is required.
  if (line.optionsGiven && line.positionals.empty()) {
    Refuse(line, line.disassemble ? "--disassemble takes one FILE" : "no source file given");
  } else if (!line.dependencies && (!line.dependencyTargets.empty() || line.phonyTargets)) {
    Refuse(line, std::string("option '") + (line.phonyTargets ? "-MP" : "-MT") + "' needs -MD or -MF");
  }
  // The action is tested again so that a refusal from the step above keeps its own message.
  if (line.action == CommandAction::Run && !line.disassemble &&
      (line.binary || line.origin || line.exact || line.statement)) {
    Refuse(line, "--binary, --origin, --exact and --statement go with --disassemble");
  }
  if (line.action == CommandAction::Run && line.disassemble && line.origin && !line.binary) {
    Refuse(line, "--origin goes with --binary");
  }
  return line;
}

// Works on the result of ParseCommandLine. Positional 0 is the source and is skipped, hence the
// empty first entry of kSettings. namesFile is asked only about values that do not look like a
// setting, so "yes" passes even where a file of that name exists.
void RefuseFilesAsSettings(CommandLine& line, const std::function<bool(const std::string&)>& namesFile) {
  if (line.action != CommandAction::Run) return;
  constexpr std::string_view kSettings[] = {"", "COMMENTS", "LANGUAGE"};
  for (std::size_t i = 1; i < line.positionals.size() && i < 3; ++i) {
    const std::string& value = line.positionals[i];
    if (IsDocumentedSetting(value) || !namesFile(value)) continue;
    Refuse(line, "the " + std::string(kSettings[i]) + " parameter '" + value + "' names a file: " +
                     std::string(kOneSourcePerRun));
    return;
  }
}

std::string OptionHelp() {
  constexpr std::size_t kHelpColumn = 28;
  std::string text;
  for (const OptionRow& row : kOptionRows) {
    std::string left = "  ";
    if (row.shortName != '\0') {
      left += '-';
      left += row.shortName;
      left += ", ";
    } else if (!row.singleDash.empty()) {
      left += '-';
      left += row.singleDash;
      if (!row.longName.empty()) left += ", ";
    } else {
      left += "    ";
    }
    if (!row.longName.empty()) {
      left += "--";
      left += row.longName;
    }
    if (!row.argument.empty()) {
      left += ' ';
      left += row.argument;
    }
    // Pads to the help column but keeps at least one blank. "  -Werror, --fatal-warnings" is 27
    // characters long and gets exactly one; a longer left part would push its help text to the
    // right.
    left.resize(std::max(left.size() + 1, kHelpColumn), ' ');
    text += left;
    for (char c : row.help) {
      text += c;
      if (c == '\n') text.append(kHelpColumn, ' ');
    }
    text += '\n';
  }
  return text;
}

// Returns an empty string on success and otherwise the reason, leaving value untouched. Signs,
// blanks and zero are refused. The maximum applies to the scaled result, and it must be at least 9
// for the digit test below not to wrap.
std::string ParseCount(std::string_view text, bool sizeSuffixes, std::uint64_t maximum, std::uint64_t& value) {
  const char* what = sizeSuffixes ? "not a positive size" : "not a positive number";
  std::uint64_t scale = 1;
  if (sizeSuffixes && !text.empty()) {
    switch (text.back()) {
      case 'K': case 'k': scale = std::uint64_t{1} << 10; break;
      case 'M': case 'm': scale = std::uint64_t{1} << 20; break;
      case 'G': case 'g': scale = std::uint64_t{1} << 30; break;
      default: break;
    }
    if (scale != 1) text.remove_suffix(1);
  }
  if (text.empty()) return what;
  std::uint64_t number = 0;
  bool tooLarge = false;
  for (char c : text) {
    if (c < '0' || c > '9') return what;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Compares before multiplying, so number never exceeds maximum. With maximum 65535 and number
    // 6553, digit 5 passes because 65530 / 10 is 6553, while digit 6 gives 6552 and is too large.
    // The loop still runs on, so that a later character that is no digit gets the other message.
    if (number > (maximum - digit) / 10) tooLarge = true;
    if (!tooLarge) number = number * 10 + digit;
  }
  // Dividing the maximum avoids an overflow in the product: with maximum 4294967295, "3G" fits,
  // but "4G" fails because the quotient is 3.
  if (!tooLarge && number > maximum / scale) tooLarge = true;
  if (tooLarge) return "too large (at most " + std::to_string(maximum) + ")";
  if (number == 0) return what;
  value = number * scale;
  return {};
}

// Only the first letter counts, so "yes" turns comments on; an empty answer leaves them off.
bool CommentOptionOn(std::string_view answer) {
  return !answer.empty() && (answer.front() == 'Y' || answer.front() == 'y');
}

// Whatever does not begin with P, an empty answer included, selects Modula-2, the same default the
// help text gives for -m.
TargetLanguage LanguageOption(std::string_view answer) {
  bool pascal = !answer.empty() && (answer.front() == 'P' || answer.front() == 'p');
  return pascal ? TargetLanguage::Pascal : TargetLanguage::Modula2;
}
