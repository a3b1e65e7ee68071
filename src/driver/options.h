// The command line of a run: GNU-style options before the positional
// parameters, read through one table of option rows that also gives the
// option part of the usage text.
#pragma once

#include <cstddef>
#include <cstdint>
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

  // True when anything came before the positional parameters (an option or
  // "--"); then there are no prompts and SOURCE must be given.
  bool optionsGiven = false;
  // SOURCE [COMMENTS [LANGUAGE]], as before the options existed.
  std::vector<std::string> positionals;

  std::optional<std::string> inlinePath;   // -o FILE; "-" is standard output
  std::optional<std::string> listingPath;  // -l FILE; "-" is standard output
  bool noListing = false;                  // --no-listing (a later -l takes it back)
  std::optional<TargetLanguage> language;  // -p, -m: the last one counts
  bool comments = false;                   // -c
  std::vector<Predefine> defines;          // -D, in order, each checked by the core
  bool quiet = false;
  bool strict = false;
  bool diagnostics = false;
  bool warnings = false;  // -w, or implied by --diagnostics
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

// Reads the options up to the first parameter that is not one ("-" alone is
// a parameter: the source from standard input), or up to "--". Short
// options may be grouped (-qp) and take their argument attached (-oFILE) or
// as the next parameter; long options take it after "=" or as the next
// parameter. Help and version end the reading where they stand.
CommandLine ParseCommandLine(const std::vector<std::string>& params);

// The option part of the usage text, one line or more per option row.
std::string OptionHelp();

// A positive decimal number, for the bounds of a run; with suffixes (K, M
// or G, powers of 1024) for a size. Empty when the text is valid; otherwise
// the reason it is not.
std::string ParseCount(std::string_view text, bool sizeSuffixes, std::uint64_t maximum,
                       std::uint64_t& value);
