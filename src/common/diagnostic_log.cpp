// The diagnostics log: where a diagnostic points, the hints for aliases the
// language lacks, the merging of the two passes and the printed form.
#include "common/diagnostic_log.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Words of other assemblers' dialects that the language has no use for,
// with the advice a note gives. An Opcode-Error names the operation first;
// OFFSET and DUP stand among the operands.
struct Hint {
  std::string_view word;
  bool operationOnly;
  std::string_view advice;
};
constexpr std::array<Hint, 4> kHints = {{
    {"JC", true, "write JB"},
    {"JNC", true, "write JAE"},
    {"OFFSET", false, "write the name alone: a name stands for its address"},
    {"DUP", false, "write DS COUNT for COUNT zero bytes, or list the values"},
}};

// The expansion levels a diagnostic names at either end of a deep nesting.
constexpr std::uint32_t kLevelsNamed = 3;

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
         c == '?' || c == '$';
}

// Whether the text holds the word on its own outside quotes (operationOnly:
// as its first word).
bool HoldsWord(std::string_view text, std::string_view word, bool operationOnly) {
  bool inString = false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') inString = !inString;
    if (inString) continue;
    const bool starts = i == 0 || !IsWordChar(text[i - 1]);
    if (starts && text.compare(i, word.size(), word) == 0 &&
        (i + word.size() == text.size() || !IsWordChar(text[i + word.size()])))
      return true;
    if (operationOnly) return false;
  }
  return false;
}

std::string PlaceKey(const Diagnostic& d) {
  std::string key = std::to_string(d.line) + ':' + std::to_string(d.column) + ':' + d.message + '\n' + d.text;
  for (const DiagnosticNote& note : d.notes) {
    key += '\n';
    key += std::to_string(note.line) + ':' + std::to_string(note.column) + ':' + note.text;
    if (!note.file.empty() || note.includedAtLine != 0) {
      key += '\n' + note.file + '\n' + note.includedFrom + ':' + std::to_string(note.includedAtLine);
    }
  }
  if (!d.file.empty()) key += '\n' + d.file;
  return key;
}

std::uint32_t FirstNonBlank(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\t') return static_cast<std::uint32_t>(i + 1);
  }
  return 1;
}

// Appends a text with its control characters written as \xHH: a label
// made in an expansion past the macro letter Z can hold a line feed or a
// return, and a diagnostic must stay one line that an editor can read (nor
// can a text move a terminal's cursor). A tab stays as it is.
void AppendShown(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (ShownAsEscape(c)) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string FormatDiagnostic(std::string_view fileName, const Diagnostic& diagnostic) {
  // An included file is named by its path as found; the source as the
  // front end names it.
  auto nameOf = [fileName](const std::string& file) { return file.empty() ? fileName : std::string_view(file); };
  auto place = [](std::string_view file, std::uint32_t line, std::uint32_t column) {
    std::string text;
    AppendShown(text, file);
    if (line != 0) {
      text += ':' + std::to_string(line);
      if (column != 0) text += ':' + std::to_string(column);
    }
    return text;
  };
  std::string out = place(nameOf(diagnostic.file), diagnostic.line, diagnostic.column);
  switch (diagnostic.severity) {
    case Severity::Error:
      out += ": error: ";
      break;
    case Severity::Warning:
      out += ": warning: ";
      break;
    case Severity::Note:
      out += ": note: ";
      break;
  }
  AppendShown(out, diagnostic.message);
  if (!diagnostic.text.empty()) {
    out += ": ";
    AppendShown(out, diagnostic.text);
  }
  out += '\n';
  for (const DiagnosticNote& note : diagnostic.notes) {
    out += place(nameOf(note.file), note.line, note.column);
    out += ": note: ";
    if (note.includedAtLine != 0) {
      out += "in file included from ";
      AppendShown(out, nameOf(note.includedFrom));
      out += ':' + std::to_string(note.includedAtLine);
    } else {
      AppendShown(out, note.text);
    }
    out += '\n';
  }
  return out;
}

SourcePlace SourcePlace::OfStatement() const {
  SourcePlace place;
  if (!InExpansion()) {
    place.line = line;
    place.file = file;
    place.columns.operation = columns.operation != 0 ? columns.operation : static_cast<std::uint8_t>(FirstNonBlank(lineText));
  } else {
    place.line = (*frames)[0].line;
    place.file = (*frames)[0].invokedIn;
    place.columns.operation = static_cast<std::uint8_t>((*frames)[0].column);
  }
  return place;
}

void EnterExpansion(std::vector<ExpansionFrame>& frames, const SourcePlace& invokedAt, std::string_view macroName,
                    const SourceFile* bodyIn) {
  const std::uint32_t atDepth = invokedAt.depth + 1;
  frames.resize(atDepth);
  frames[atDepth - 1] = {macroName, invokedAt.line, atDepth == 1 ? invokedAt.columns.operation : 0u, invokedAt.file,
                         bodyIn};
}

std::uint32_t ColumnOfText(std::string_view lineText, std::string_view text, std::uint32_t from) {
  if (text.empty() || from == 0 || from > lineText.size()) return 0;
  const std::size_t at = lineText.find(text, from - 1);
  return at == std::string_view::npos ? 0 : static_cast<std::uint32_t>(at + 1);
}

namespace {

std::string NameOf(const SourceFile* file) { return file == nullptr ? std::string() : file->name; }

// The diagnostic's own file and, for an included one, a note per level of
// inclusion, innermost first.
void PlaceInFile(Diagnostic& d, const SourceFile* file) {
  d.file = NameOf(file);
  for (const SourceFile* f = file; f != nullptr; f = f->includedFrom) {
    d.includedAt.insert(d.includedAt.begin(), f->includedAtLine);
    DiagnosticNote note;
    note.file = f->name;
    note.includedAtLine = f->includedAtLine;
    note.includedFrom = NameOf(f->includedFrom);
    d.notes.push_back(std::move(note));
  }
}

Diagnostic MakeAt(const SourcePlace& place, Severity severity, std::uint32_t column) {
  Diagnostic d;
  d.severity = severity;
  if (!place.InExpansion()) {
    d.line = place.line;
    d.column = column;
    PlaceInFile(d, place.file);
    return d;
  }
  // A statement of an expansion points at the outermost invocation; a note
  // for every level names the body line that led on. A deep recursion would
  // give every diagnostic thousands of notes: only the outermost and the
  // innermost levels are named then, and one note counts the others.
  const std::vector<ExpansionFrame>& frames = *place.frames;
  const std::uint32_t depth = place.depth;
  d.line = frames[0].line;
  d.column = frames[0].column;
  PlaceInFile(d, frames[0].invokedIn);
  for (std::uint32_t k = 0; k < depth; ++k) {
    if (depth > 2 * kLevelsNamed && k == kLevelsNamed) {
      d.notes.push_back({0, 0, std::to_string(depth - 2 * kLevelsNamed) + " more levels of expansion"});
      k = depth - kLevelsNamed;
    }
    const std::uint32_t at = k + 1 < depth ? frames[k + 1].line : place.line;
    d.notes.push_back({at, 0, "in expansion of macro " + std::string(frames[k].macroName), NameOf(frames[k].bodyIn)});
  }
  return d;
}

}  // namespace

void DiagnosticLog::BeginPass(int passNumber) { pass_ = passNumber; }

void DiagnosticLog::AddError(const SourcePlace& place, std::uint32_t column, std::string_view message,
                             std::string_view text) {
  if (!collectErrors) return;
  // An error without a source line (one of the command line) has no column
  // either.
  if (column == 0 && (place.line != 0 || place.depth != 0)) column = FirstNonBlank(place.lineText);
  Diagnostic d = MakeAt(place, Severity::Error, column);
  d.message = message;
  d.text = text;
  for (const Hint& hint : kHints) {
    if (HoldsWord(text, hint.word, hint.operationOnly)) d.notes.push_back({d.line, d.column, std::string(hint.advice), d.file});
  }
  Add(std::move(d));
}

void DiagnosticLog::AddErrorAt(std::uint32_t atLine, std::uint32_t atColumn, std::string_view message,
                               std::string_view text) {
  if (!collectErrors) return;
  Diagnostic d;
  d.line = atLine;
  d.column = atColumn;
  d.message = message;
  d.text = text;
  Add(std::move(d));
}

void DiagnosticLog::AddWarning(const SourcePlace& place, std::uint32_t column, std::string_view message,
                               std::string_view text) {
  if (!collectWarnings) return;
  Diagnostic d = MakeAt(place, Severity::Warning, column != 0 ? column : FirstNonBlank(place.lineText));
  d.message = message;
  d.text = text;
  Add(std::move(d));
}

void DiagnosticLog::WarnOfLineEnds(const SourcePlace& place, std::size_t writtenLength, std::string_view kept) {
  const std::size_t cr = kept.find('\r');
  if (!crWarned_ && cr != std::string_view::npos) {
    crWarned_ = true;
    AddWarning(place, static_cast<std::uint32_t>(cr + 1),
               "a CR alone ends a line here: lines that end so run together into one, which is cut at 255 "
               "characters; convert the line ends to LF or CR LF");
  }
  if (writtenLength > Str255::kMax) {
    const std::size_t dropped = writtenLength - Str255::kMax;
    AddWarning(place, static_cast<std::uint32_t>(Str255::kMax + 1),
               "line of " + std::to_string(writtenLength) + " characters is cut at 255: the " +
                   std::to_string(dropped) +
                   (dropped == 1 ? " character from this column on is dropped" : " characters from this column on are dropped"));
  }
}

void DiagnosticLog::Add(Diagnostic diagnostic) {
  std::string key = PlaceKey(diagnostic);
  if (pass_ == 1) {
    if (collected_.size() < maxDiagnostics) ++unmatched_[key];
  } else if (auto it = unmatched_.find(key); it != unmatched_.end() && it->second > 0) {
    --it->second;
    return;
  }
  if (collected_.size() >= maxDiagnostics) {
    leftOut_ = true;
    return;
  }
  collected_.push_back(std::move(diagnostic));
}

std::vector<Diagnostic> DiagnosticLog::Sorted() const {
  std::vector<Diagnostic> out = collected_;
  std::stable_sort(out.begin(), out.end(), [](const Diagnostic& a, const Diagnostic& b) {
    // A diagnostic of an included file stands where its INCLUDE stands,
    // after what is said of the INCLUDE statement itself.
    const std::size_t levels = std::min(a.includedAt.size(), b.includedAt.size());
    for (std::size_t k = 0; k < levels; ++k) {
      if (a.includedAt[k] != b.includedAt[k]) return a.includedAt[k] < b.includedAt[k];
    }
    if (a.includedAt.size() != b.includedAt.size()) {
      const std::uint32_t aLine = a.includedAt.size() > levels ? a.includedAt[levels] : a.line;
      const std::uint32_t bLine = b.includedAt.size() > levels ? b.includedAt[levels] : b.line;
      if (aLine != bLine) return aLine < bLine;
      return a.includedAt.size() < b.includedAt.size();
    }
    if (a.line != b.line) return a.line < b.line;
    if (a.column != b.column) return a.column < b.column;
    return std::lexicographical_compare(
        a.notes.begin(), a.notes.end(), b.notes.begin(), b.notes.end(),
        [](const DiagnosticNote& x, const DiagnosticNote& y) { return x.line < y.line; });
  });
  if (leftOut_) {
    Diagnostic note;
    note.severity = Severity::Note;
    note.message = "more diagnostics were found; only the first " + std::to_string(maxDiagnostics) + " are shown";
    out.push_back(std::move(note));
  }
  return out;
}
