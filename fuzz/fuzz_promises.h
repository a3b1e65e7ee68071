// What every run in memory promises, whatever its input: the bounds that the
// fuzz target runs under, how a fuzz input chooses the options of its run,
// and the checks of a run's outputs and diagnostics. The fuzz target and the
// replay of the regression inputs share them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembly/assemble.h"
#include "common/diagnostics.h"
#include "common/include_files.h"

// Tighter than a run on files, so that a runaway macro ends within a tenth of
// a second or so even under the sanitizers: the work of a run is bounded by its source
// lines plus the lines its expansions queue, and its outputs by outputLimit.
inline constexpr RunLimits kFuzzLimits{
    std::size_t{16} << 20,  // memoryLimit
    100,                    // maxMacroDepth
    20000,                  // maxExpandedLines
    std::size_t{2} << 20,   // outputLimit
};

// The options byte that begins every fuzz input. The seeds and the older
// regression inputs use only the two low bits, so they still mean what they
// meant.
enum FuzzOptionBit : std::uint8_t {
  kFuzzPascal = 1,
  kFuzzComments = 2,
  kFuzzCollect = 4,
  kFuzzWarnings = 8,
  kFuzzQuiet = 16,
  kFuzzPredefine = 32,        // the first line after the byte is NAME[=EXPR]
  kFuzzSecondPredefine = 64,  // and so is the line after it
  kFuzzMoreOptions = 128,     // the next byte holds more options (FuzzMoreOptionBit)
};

// The second options byte, after a first one with kFuzzMoreOptions.
enum FuzzMoreOptionBit : std::uint8_t {
  kFuzzNoConsoleErrors = 1,  // the diagnostics replace the console's error lines
  kFuzzIncludeFiles = 2,     // the text holds files that INCLUDE can read (FuzzFileSeparator)
};

// With kFuzzIncludeFiles the text is cut at this character: the first part
// is the source (also readable as kFuzzSourcePath), each other part a file
// whose first line is its path and the rest its text. The search path is
// kFuzzSearchDir, and kFuzzDirectory is a directory.
inline constexpr char kFuzzFileSeparator = '\x1c';
inline constexpr std::string_view kFuzzSourcePath = "main.src";
inline constexpr std::string_view kFuzzSearchDir = "inc";
inline constexpr std::string_view kFuzzDirectory = "dir";

// A fuzz input taken apart: the options of its run, its source text and
// the files it may include (shared, so that a copy of the case still
// points at them).
struct FuzzCase {
  AssemblyOptions options;
  std::string_view source;
  std::shared_ptr<MemoryIncludeFiles> files;
};

// The text of a file of the case by the name a diagnostic gives it (empty:
// the source); none when the case has no such file.
inline const std::string* FuzzFileText(const FuzzCase& c, const std::string& name) {
  if (c.files == nullptr) return nullptr;
  const auto found = c.files->files.find(name.empty() ? std::string(kFuzzSourcePath) : name);
  return found == c.files->files.end() ? nullptr : &found->second;
}

inline FuzzCase DecodeFuzzInput(std::string_view input) {
  FuzzCase c;
  if (input.empty()) return c;
  const auto bits = static_cast<std::uint8_t>(input[0]);
  c.source = input.substr(1);
  std::uint8_t more = 0;
  if ((bits & kFuzzMoreOptions) != 0 && !c.source.empty()) {
    more = static_cast<std::uint8_t>(c.source[0]);
    c.source.remove_prefix(1);
  }
  c.options.errorLinesOnConsole = (more & kFuzzNoConsoleErrors) == 0;
  c.options.language = (bits & kFuzzPascal) != 0 ? TargetLanguage::Pascal : TargetLanguage::Modula2;
  c.options.sourceAsComment = (bits & kFuzzComments) != 0;
  c.options.collectDiagnostics = (bits & kFuzzCollect) != 0;
  c.options.warnings = (bits & kFuzzWarnings) != 0;
  c.options.quiet = (bits & kFuzzQuiet) != 0;
  for (std::uint8_t bit : {kFuzzPredefine, kFuzzSecondPredefine}) {
    if ((bits & bit) == 0) continue;
    const std::size_t end = c.source.find('\n');
    const std::string_view line = c.source.substr(0, end);
    c.source = end == std::string_view::npos ? std::string_view{} : c.source.substr(end + 1);
    const std::size_t equals = line.find('=');
    Predefine predefine;
    predefine.name = std::string(line.substr(0, equals));
    if (equals != std::string_view::npos) predefine.expression = std::string(line.substr(equals + 1));
    c.options.predefines.push_back(std::move(predefine));
  }
  if ((more & kFuzzIncludeFiles) != 0) {
    c.files = std::make_shared<MemoryIncludeFiles>();
    c.files->searchDirs.emplace_back(kFuzzSearchDir);
    c.files->directories.emplace_back(kFuzzDirectory);
    std::string_view rest = c.source;
    const std::size_t cut = rest.find(kFuzzFileSeparator);
    c.source = rest.substr(0, cut);
    c.files->files.emplace(std::string(kFuzzSourcePath), std::string(c.source));
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    while (!rest.empty()) {
      const std::size_t next = rest.find(kFuzzFileSeparator);
      const std::string_view part = rest.substr(0, next);
      const std::size_t lineEnd = part.find('\n');
      const std::string_view text = lineEnd == std::string_view::npos ? std::string_view{} : part.substr(lineEnd + 1);
      c.files->files.emplace(std::string(part.substr(0, lineEnd)), std::string(text));
      rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    c.options.includeFiles = c.files.get();
    c.options.sourcePath = std::string(kFuzzSourcePath);
  }
  return c;
}

// The first promise the outputs break, or nullptr when they keep them all.
inline const char* BrokenPromise(const AssemblyOutput& out, TargetLanguage language, bool quiet = false) {
  // In memory nothing can fail to be read: the only run-time errors are the
  // bounds.
  if (out.runtimeError != 0 && out.runtimeError != 101 && out.runtimeError != 203) {
    return "a run-time error other than a bound";
  }
  if (out.errorCount < 0) return "a negative error count";
  if (out.runtimeError != 0) return nullptr;

  // A complete run: both passes ran, the inline-code statement is opened and
  // closed, and the listing begins with its title.
  if (!quiet && (!out.console.starts_with("PASS 1\n") || out.console.find("\nPASS 2\n") == std::string::npos)) {
    return "both pass headings on the console";
  }
  if (!out.inl.starts_with(language == TargetLanguage::Pascal ? "INLINE(\r\n" : "CODE (\r\n")) {
    return "the inline-code file opens its statement";
  }
  if (out.inl.find("\r\n);\r\n") == std::string::npos) return "the inline-code file closes its statement";
  if (!out.prn.starts_with(kProgramVersion)) return "the listing begins with its title";
  return nullptr;
}

// The length of each source line as the reader hands it on: up to the first
// Ctrl-Z, split at line feeds, a last line without a line feed counting
// when it is not empty, a return before the line feed dropped and the
// characters past 255 cut off.
inline std::vector<std::uint32_t> SourceLineLengths(std::string_view source) {
  source = source.substr(0, source.find('\x1a'));
  std::vector<std::uint32_t> lengths;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lengths.push_back(static_cast<std::uint32_t>(line.size() < 255 ? line.size() : 255));
    source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
  }
  return lengths;
}

// Whether a place lies within the source: a line that exists (0 only where
// allowed), and a column within it or just past its end (0 only where
// allowed, or where there is no line).
inline bool PlaceWithin(const std::vector<std::uint32_t>& lengths, std::uint32_t line, std::uint32_t column,
                        bool lineMayBeMissing) {
  if (line == 0) return lineMayBeMissing && column == 0;
  if (line > lengths.size()) return false;
  return column <= lengths[line - 1] + 1;
}

// The console without its two pass headings, as a quiet run writes it; the
// heading of pass 2 stands somewhere among the error lines of pass 1 and
// pass 2, and an error line cannot look like it (it has a colon).
inline std::string WithoutHeadings(std::string_view console) {
  std::string out;
  if (console.starts_with("PASS 1\n")) console.remove_prefix(7);
  const std::size_t at = console.starts_with("PASS 2\n") ? 0 : console.find("\nPASS 2\n");
  if (at == std::string_view::npos) return std::string(console);
  const std::size_t from = at == 0 ? 0 : at + 1;
  out.append(console.substr(0, from));
  out.append(console.substr(from + 7));
  return out;
}

// The promises of the diagnostics of a run: none collected unless asked
// for; each names a place within the source and is formatted without
// throwing, as one line and one per note; with errors collected, each error
// the console shows is among them.
inline const char* BrokenDiagnosticsPromise(const FuzzCase& c, const AssemblyOptions& o, const AssemblyOutput& out) {
  const std::string_view source = c.source;
  for (const Predefine& predefine : o.predefines) {
    try {
      (void)CheckPredefine(predefine);
    } catch (...) {
      return "the check of a predefine never throws";
    }
  }
  // The lines of the file a place names: the source's, or an included
  // file's (which the case must hold).
  const std::vector<std::uint32_t> sourceLengths = SourceLineLengths(source);
  std::unordered_map<std::string, std::vector<std::uint32_t>> fileLengths;
  auto linesOf = [&](const std::string& file) -> const std::vector<std::uint32_t>* {
    if (file.empty()) return &sourceLengths;
    const std::string* text = FuzzFileText(c, file);
    if (text == nullptr) return nullptr;
    auto [it, made] = fileLengths.try_emplace(file);
    if (made) it->second = SourceLineLengths(*text);
    return &it->second;
  };
  // Source order: by the INCLUDE lines that lead to the file, then the line.
  auto orderOf = [](const Diagnostic& d) {
    std::vector<std::uint32_t> key = d.includedAt;
    key.push_back(d.line);
    return key;
  };
  std::size_t errors = 0;
  bool leftOut = false;
  const Diagnostic* previous = nullptr;
  for (const Diagnostic& d : out.diagnostics) {
    if (leftOut) return "the note on the diagnostics left out comes last";
    if (d.severity != Severity::Note && previous != nullptr &&
        (orderOf(d) < orderOf(*previous) || (orderOf(d) == orderOf(*previous) && d.column < previous->column))) {
      return "the diagnostics in source order";
    }
    if (d.severity != Severity::Note) previous = &d;
    if (d.severity == Severity::Error) {
      bool known = false;
      for (unsigned code = 1; code <= 19; ++code) known = known || d.message == ErrorMessage(code);
      known = known || d.message == kIncludeError;
      if (!known) return "an error names the message of its number";
    }
    if (d.severity == Severity::Error && !o.collectDiagnostics) return "errors collected only when asked for";
    if (d.severity == Severity::Warning && !o.warnings) return "warnings collected only when asked for";
    if (d.severity == Severity::Note) {
      // Only the note on the diagnostics left out stands alone.
      if (d.line != 0) return "a note of its own names no line";
      leftOut = true;
    } else {
      if (d.severity == Severity::Error) ++errors;
      // Only an error of the command line (a predefine the source changed)
      // has no place in the source.
      const bool commandLine = d.severity == Severity::Error && d.line == 0 && d.column == 0 && !o.predefines.empty();
      if (!commandLine && d.column == 0) return "every error and warning names a column";
      const std::vector<std::uint32_t>* lengths = linesOf(d.file);
      if (!commandLine && (lengths == nullptr || !PlaceWithin(*lengths, d.line, d.column, false))) {
        return "every diagnostic lies within the source";
      }
    }
    for (const DiagnosticNote& note : d.notes) {
      const std::vector<std::uint32_t>* lengths = linesOf(note.file);
      if (lengths == nullptr || !PlaceWithin(*lengths, note.line, note.column, true)) {
        return "every note lies within the source";
      }
      if (note.includedAtLine != 0) {
        const std::vector<std::uint32_t>* including = linesOf(note.includedFrom);
        if (including == nullptr || !PlaceWithin(*including, note.includedAtLine, 0, false)) {
          return "every note lies within the source";
        }
      }
    }
    std::string formatted;
    try {
      formatted = FormatDiagnostic("f.asm", d);
    } catch (...) {
      return "formatting a diagnostic never throws";
    }
    std::size_t lines = 0;
    for (char ch : formatted) lines += ch == '\n' ? 1 : 0;
    // An included file's name as it is shown: control characters as \xHH.
    std::string named = d.file.empty() ? std::string("f.asm") : std::string();
    for (char ch : d.file) {
      named += ShownAsEscape(ch) ? std::string("\\x") : std::string(1, ch);
      if (ShownAsEscape(ch)) break;
    }
    if (!formatted.starts_with(named) || !formatted.ends_with('\n') || lines != 1 + d.notes.size()) {
      return "a formatted diagnostic is one line and one line per note";
    }
  }
  if (o.collectDiagnostics && out.runtimeError == 0 && !leftOut) {
    if (errors > static_cast<std::size_t>(out.errorCount)) return "no more errors collected than counted";
    // An error's text can hold a line feed (a label made past the macro
    // letter Z), so its console line is found by its first line and then
    // taken whole.
    std::unordered_multimap<std::string, std::string> collected;
    for (const Diagnostic& d : out.diagnostics) {
      if (d.severity != Severity::Error) continue;
      std::string line = d.message + ':' + d.text + '\n';
      collected.emplace(line.substr(0, line.find('\n')), std::move(line));
    }
    std::string_view console = out.console;
    while (!console.empty()) {
      const std::size_t end = console.find('\n');
      const std::string_view first = console.substr(0, end);
      std::size_t taken = end == std::string_view::npos ? console.size() : end + 1;
      if (first != "PASS 1" && first != "PASS 2") {
        // The longest line that matches is the one: "L" and "L" with a line
        // feed after it begin alike.
        bool found = false;
        const auto [from, to] = collected.equal_range(std::string(first));
        for (auto it = from; it != to; ++it) {
          if (console.starts_with(it->second) && (!found || it->second.size() > taken)) {
            found = true;
            taken = it->second.size();
          }
        }
        if (!found) return "every error on the console is collected";
      }
      console.remove_prefix(taken);
    }
  }
  return nullptr;
}

// Runs a fuzz case and checks every promise; the first one broken, or
// nullptr. A second run of the same source and predefines checks that the
// options which only add diagnostics or drop the headings or the error
// lines of the console change nothing else: the plain run when the case
// asks for any of them, else the run that collects every diagnostic and
// warning.
inline const char* BrokenFuzzPromise(const FuzzCase& c) {
  const AssemblyOptions& o = c.options;
  const AssemblyOutput out = AssembleText(c.source, o, kFuzzLimits);
  const char* promise = BrokenPromise(out, o.language, o.quiet);
  if (promise == nullptr) promise = BrokenDiagnosticsPromise(c, o, out);
  if (promise != nullptr) return promise;

  AssemblyOptions other = o;
  const bool plainOther = o.collectDiagnostics || o.warnings || o.quiet || !o.errorLinesOnConsole;
  other.collectDiagnostics = !plainOther;
  other.warnings = !plainOther;
  other.quiet = false;
  other.errorLinesOnConsole = true;
  const AssemblyOutput second = AssembleText(c.source, other, kFuzzLimits);
  promise = BrokenPromise(second, other.language);
  if (promise == nullptr) promise = BrokenDiagnosticsPromise(c, other, second);
  if (promise != nullptr) return promise;

  // A console without headings or error lines is shorter: only there can an
  // output bound fall elsewhere.
  const bool shorterConsole = o.quiet || !o.errorLinesOnConsole;
  if (shorterConsole && (out.bound == RunBound::OutputSize || second.bound == RunBound::OutputSize)) return nullptr;
  if (out.inl != second.inl || out.prn != second.prn || out.errorCount != second.errorCount ||
      out.runtimeError != second.runtimeError) {
    return "the same outputs whatever diagnostics are collected";
  }
  if (!o.errorLinesOnConsole) {
    const bool complete = out.runtimeError == 0;
    if (!WithoutHeadings(out.console).empty() || (complete && !o.quiet && out.console != "PASS 1\nPASS 2\n")) {
      return "no error lines on the console when left out";
    }
  } else if (out.console != (o.quiet ? WithoutHeadings(second.console) : second.console)) {
    return "the same console but for the pass headings";
  }
  return nullptr;
}
