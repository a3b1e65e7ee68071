// From a host text or raw bytes to ZARVO source: read the statements, check
// that each host name can be a ZARVO name, and write one source per
// statement.
#include "disasm/disassemble.h"

#include <set>

#include "disasm/host_reader.h"
#include "disasm/source_writer.h"
#include "encoder/encoder.h"

namespace {

// Longer names would push a line of the source past the 255 characters
// ZARVO reads of it.
constexpr std::size_t kMaxNameLength = 64;

// Words that ZARVO reads as something else where an operand stands.
constexpr std::string_view kReservedWords[] = {
    "NOT", "LO",    "HI",  "MOD", "SHL",   "SHR", "AND", "OR", "XOR", "BYTE", "WORD",
    "DWORD", "PTR", "SHORT", "FAR", "B",   "W",   "S",   "F",
};

// Why the host name cannot be a ZARVO name, or empty.
std::string NameProblem(std::string_view spelling) {
  // Both this check and the lookups in CheckNames work on the capital form, so a host name spelled
  // "Shl" is refused just as "SHL" is.
  std::string upper = NameInCapitals(spelling);
  if (upper.empty() || upper[0] == '_') return "a ZARVO name begins with a letter";
  // The limit itself passes: 64 characters are accepted, 65 are refused.
  if (upper.size() > kMaxNameLength) return "longer than " + std::to_string(kMaxNameLength) + " characters";
  if (IsRegisterName(upper)) return "ZARVO reads it as a register";
  // Only a whole word clashes: LO is refused, but LOW gets past this loop.
  for (std::string_view word : kReservedWords) {
    if (upper == word) return "ZARVO reads it as an operator or keyword";
  }
  return {};
}

// The position and text are those of the whole element, so two bad names in one element give two
// messages at the same place.
Diagnostic ElementError(const HostElement& element, std::string message) {
  Diagnostic d;
  d.line = element.line;
  d.column = element.column;
  d.message = std::move(message);
  d.text = element.text;
  return d;
}

// Appends one error for each distinct bad name of the statement, placed at the first element that
// uses it. The set of reported names lives only for this call, so another statement with the same
// name reports it again.
void CheckNames(const HostStatement& statement, const std::set<std::string>& instructionWords,
                std::vector<Diagnostic>& errors) {
  std::set<std::string> reported;
  // Only an element kept whole can have names.
  for (const HostElement& element : statement.elements.WholeElements()) {
    for (const HostName& name : element.names) {
      std::string problem = NameProblem(name.spelling);
      // Looked up only when the spelling alone is acceptable, so a reason from NameProblem takes
      // precedence over a clash with the written source.
      if (problem.empty() && instructionWords.count(NameInCapitals(name.spelling))) {
        problem = "an instruction of the source has that name";
      }
      // The order of the two tests matters: a name enters the set only once it has a problem, and
      // insert yields true only the first time. Count and COUNT share one entry, reported under
      // the spelling met first.
      if (!problem.empty() && reported.insert(NameInCapitals(name.spelling)).second) {
        errors.push_back(ElementError(element, "the host name " + name.spelling + " cannot be written: " + problem));
      }
    }
  }
}

std::string CountOfBytes(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string LanguageName(TargetLanguage language) {
  return language == TargetLanguage::Pascal ? "Pascal" : "Modula-2";
}

// number counts from 1. count is the number of statements being shown, not the number found: when
// the caller picks statement 3 alone it passes 3 and 1, and the "(statement 3 of 1)" part is left
// out.
std::vector<std::string> StatementHeader(const HostStatement& statement, const DisassembleOptions& options,
                                         std::size_t number, std::size_t count, std::size_t bytes) {
  std::string where = options.inputName + " line " + std::to_string(statement.line) + ", column " +
                      std::to_string(statement.column);
  std::string what = statement.keyword + (statement.language == TargetLanguage::Pascal ? "(" : " (");
  std::vector<std::string> header;
  header.push_back("Disassembled by ZARVO from the " + what + " statement at " + where +
                   (count > 1 ? " (statement " + std::to_string(number) + " of " + std::to_string(count) + ")" : "") +
                   ": " + CountOfBytes(bytes) + " of " + LanguageName(statement.language) + " inline code.");
  header.push_back(std::string("Assemble with zarvo ") +
                   (statement.language == TargetLanguage::Pascal ? "-p" : "-m") + " to the same statement.");
  header.push_back("");
  return header;
}

}  // namespace

DisassembleResult DisassembleText(std::string_view input, const DisassembleOptions& options) {
  DisassembleResult result;
  // Raw bytes have no host statement around them, so they form a single image starting at the
  // given origin, count as one statement and skip the host reader and the name check.
  if (options.binary) {
    CodeImage image = ImageOfBytes(input, options.origin);
    WriterSettings settings;
    settings.exact = options.exact;
    settings.hostLanguage = false;
    settings.header.push_back("Disassembled by ZARVO from the " + CountOfBytes(input.size()) + " of " +
                              options.inputName + ", the first at address " + std::to_string(options.origin) + ".");
    settings.header.push_back("Assemble with zarvo -p or -m to the same bytes.");
    settings.header.push_back("");
    WrittenSource written = WriteSource(image, settings);
    result.statementCount = 1;
    result.source = std::move(written.text);
    result.changed = std::move(written.changed);
    return result;
  }
  HostReading reading = ReadHostStatements(input, options.bounds);
  // The bound flag and the statement count are filled in before the test for errors, so the caller
  // has them even when reading failed.
  result.pastBound = reading.pastBound;
  result.statementCount = reading.statements.size();
  result.diagnostics = std::move(reading.errors);
  if (!result.ok()) return result;
  std::size_t count = reading.statements.size();
  if (count == 0) {
    Diagnostic d;
    d.message = "no INLINE( or CODE ( statement found";
    // A statement that such a comment hides is what the user looks for.
    if (reading.openCommentLine != 0) {
      d.line = reading.openCommentLine;
      d.column = reading.openCommentColumn;
      d.message += " before this comment, which is not closed";
      d.text = std::string(reading.openCommentBracket);
    }
    result.diagnostics.push_back(std::move(d));
    return result;
  }
  // Statements are numbered from 1 and 0 means all of them, so 0 never fails here. With two
  // statements found, 3 is refused; past this test a nonzero choice matches exactly one turn of
  // the loop.
  if (options.statement > count) {
    Diagnostic d;
    d.message = "there is no statement " + std::to_string(options.statement) + ": the input holds " +
                std::to_string(count) + (count == 1 ? " statement" : " statements");
    result.diagnostics.push_back(std::move(d));
    return result;
  }
  std::string source;
  for (std::size_t i = 0; i < count; ++i) {
    if (options.statement != 0 && options.statement != i + 1) continue;
    const HostStatement& statement = reading.statements[i];
    CodeImage image = ImageOfStatement(statement);
    WriterSettings settings;
    settings.exact = options.exact;
    settings.language = statement.language;
    // A picked statement is treated like the sole one of its input: no separator line, no
    // numbering in the header, and its changed result is kept.
    std::size_t shownCount = options.statement != 0 ? 1 : count;
    settings.header = StatementHeader(statement, options, i + 1, shownCount, image.bytes.size());
    WrittenSource written = WriteSource(image, settings);
    // Has to follow WriteSource, which supplies the instruction words. The loop goes on after an
    // error, so one run collects the problems of all the chosen statements.
    CheckNames(statement, written.instructionWords, result.diagnostics);
    for (Diagnostic& d : written.errors) result.diagnostics.push_back(std::move(d));
    if (shownCount == 1) result.changed = std::move(written.changed);
    if (shownCount > 1) {
      if (!source.empty()) source += "\n";
      source += "; ==== statement " + std::to_string(i + 1) + " of " + std::to_string(count) + ", " +
                options.inputName + " line " + std::to_string(statement.line) + " ====\n";
    }
    // With several statements the separator has already made source non-empty, so the move happens
    // only for a single one.
    if (source.empty()) {
      source = std::move(written.text);
    } else {
      source += written.text;
    }
  }
  // An error in any chosen statement withholds the whole source, including the statements that
  // were written without one.
  if (result.ok()) result.source = std::move(source);
  return result;
}
