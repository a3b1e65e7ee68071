// The command line of a run: GNU-style options anywhere among the
// positional parameters, read through one table of option rows that also
// gives the option part of the usage text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/assemble.h"
#include "common/types.h"

// What the command line asks for.
enum class CommandAction : std::uint8_t { Run, Help, Version, Refused };

// The name that stands for standard input as the source, and for standard
// output as an output.
constexpr std::string_view kStandardStream = "-";

struct CommandLine {
  CommandAction action = CommandAction::Run;
  std::string refusal;  // Refused: the one-line reason, without the program name

  // True when the line holds an option or "--"; then there are no prompts
  // and SOURCE must be given.
  bool optionsGiven = false;
  // SOURCE [COMMENTS [LANGUAGE]], in the order given, wherever the options
  // stand among them.
  std::vector<std::string> positionals;

  std::optional<std::string> inlinePath;   // -o FILE; "-" is standard output
  std::optional<std::string> listingPath;  // -l FILE; "-" is standard output
  bool noListing = false;                  // --no-listing (a later -l takes it back)
  std::optional<TargetLanguage> language;  // -p, -m: the last one counts
  bool comments = false;                   // -c
  std::vector<Predefine> defines;          // -D, in order, each checked by the core
  std::vector<std::string> includeDirs;    // -I, in order
  bool quiet = false;
  bool strict = false;
  bool diagnostics = false;
  bool warnings = false;  // -w, or implied by --diagnostics
  bool fatalWarnings = false;  // --fatal-warnings, -Werror: counts with --strict only
  // Make dependencies: -MD, or -MF FILE (which names the file); -MT
  // TARGET, given once or more, replaces the outputs as targets; -MP adds
  // a phony target per included file.
  bool dependencies = false;
  std::optional<std::string> dependencyPath;
  std::vector<std::string> dependencyTargets;
  bool phonyTargets = false;
  std::optional<std::uint32_t> macroDepth;
  std::optional<std::uint64_t> macroLines;
  std::optional<std::uint64_t> maxOutput;

  // --disassemble: SOURCE is a host text (or with --binary raw bytes) to be
  // written back as source, to standard output or to -o FILE.
  bool disassemble = false;
  bool binary = false;
  std::optional<std::uint16_t> origin;     // --origin N
  bool exact = false;                      // --exact
  std::optional<std::size_t> statement;    // --statement N
};

// Reads the options wherever they stand, up to "--"; every other parameter
// is positional ("-" alone is one: the source from standard input), and a
// fourth is refused. Short options may be grouped (-qp) and take their
// argument attached (-oFILE) or as the next parameter; long options take it
// after "=" or as the next parameter; the options of one dash and several
// letters (-MD, -MF FILE, -Werror) stand alone and take theirs attached or
// next. Help and version end the reading where they stand.
CommandLine ParseCommandLine(const std::vector<std::string>& params);

// Refuses a COMMENTS or LANGUAGE parameter that names an existing file (as
// the shell makes of "zarvo *.src"), unless it is one of the documented
// words: letters, digits and "-" only, beginning with Y, N, P or M in
// either case ("Yes", "pascal", "Modula-2"), which keep their meaning even
// when a file has that name.
void RefuseFilesAsSettings(CommandLine& line, const std::function<bool(const std::string&)>& namesFile);

// The option part of the usage text, one line or more per option row.
std::string OptionHelp();

// A positive decimal number, for the bounds of a run; with suffixes (K, M
// or G, powers of 1024) for a size. Empty when the text is valid; otherwise
// the reason it is not.
std::string ParseCount(std::string_view text, bool sizeSuffixes, std::uint64_t maximum,
                       std::uint64_t& value);

// The comment option: on when the answer begins with "Y" or "y".
bool CommentOptionOn(std::string_view answer);

// The target language: Pascal when the answer begins with "P" or "p",
// Modula-2 otherwise, also for an empty answer.
TargetLanguage LanguageOption(std::string_view answer);
