// Resolving the items of an inline-code statement the way the host compiler
// does. Every item form the assembler can leave for the host is recognised by
// its exact shape; anything else is refused with a message, so a malformed
// item shows up as a failure instead of as silently wrong code.
#include "inline_resolver.h"

#include <cctype>
#include <optional>

namespace {

// The opening line and item separator of one language. The closing line ");" is the same for both,
// so ResolveInline tests it directly. The view refers to a string literal and stays valid.
struct LanguageForms {
  std::string_view opening;
  char separator;
};

LanguageForms FormsOf(TargetLanguage language) {
  if (language == TargetLanguage::Pascal) return {"INLINE(", '/'};
  return {"CODE (", ','};
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Capitals only: isxdigit also accepts a to f, so lower case is excluded separately. Empty text is
// refused, which keeps std::stoul in HexValue from throwing.
bool AllHex(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::islower(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Callers check the digits with AllHex first and pass two or four of them, so the cast drops
// nothing.
std::uint16_t HexValue(std::string_view digits) { return static_cast<std::uint16_t>(std::stoul(std::string(digits), nullptr, 16)); }

// A byte literal: "$" and two digits, or "00", two digits and "H".
std::optional<std::uint8_t> ByteLiteral(std::string_view item, TargetLanguage language) {
  // The exact length separates bytes from words: in Pascal $1F is a byte and $001F is not; in
  // Modula-2 001FH is a byte and 0001FH a word.
  if (language == TargetLanguage::Pascal) {
    if (item.size() == 3 && item[0] == '$' && AllHex(item.substr(1))) return static_cast<std::uint8_t>(HexValue(item.substr(1)));
  } else if (item.size() == 5 && item.substr(0, 2) == "00" && item[4] == 'H' && AllHex(item.substr(2, 2))) {
    return static_cast<std::uint8_t>(HexValue(item.substr(2, 2)));
  }
  return std::nullopt;
}

// A word literal: "$" and four digits, or "0", four digits and "H".
std::optional<std::uint16_t> WordLiteral(std::string_view item, TargetLanguage language) {
  if (language == TargetLanguage::Pascal) {
    if (item.size() == 5 && item[0] == '$' && AllHex(item.substr(1))) return HexValue(item.substr(1));
  } else if (item.size() == 6 && item[0] == '0' && item[5] == 'H' && AllHex(item.substr(1, 4))) {
    return HexValue(item.substr(1, 4));
  }
  return std::nullopt;
}

bool IsName(std::string_view text) {
  if (text.empty() || !std::isupper(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text) {
    if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// A host name, optionally followed by a decimal offset: NAME, NAME+4, NAME-2.
std::optional<std::uint16_t> HostReference(std::string_view text, const HostAddresses& hosts) {
  // The name ends at the first sign, so NAME-2 is looked up as NAME. An unknown name gives no
  // value, and ResolveInline reports the item.
  std::size_t end = 0;
  while (end < text.size() && text[end] != '+' && text[end] != '-') ++end;
  std::string_view name = text.substr(0, end);
  if (!IsName(name)) return std::nullopt;
  auto found = hosts.find(std::string(name));
  if (found == hosts.end()) return std::nullopt;
  int offset = 0;
  if (end < text.size()) {
    std::string_view digits = text.substr(end + 1);
    // Five digits at most keep std::stoi within the range of int.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    offset = std::stoi(std::string(digits));
    if (text[end] == '-') offset = -offset;
  }
  // The sum wraps at 64K like an offset in a segment: 0300 with -2 gives 02FE, and 0002 with -4
  // gives FFFE.
  return static_cast<std::uint16_t>(found->second + offset);
}

// Deletes the comments "(*...*)" and "{...}"; the origin mark after ORG has
// the brace form in both languages and stands for no code.
std::string WithoutComments(std::string_view line, std::string& error) {
  std::string kept;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line.substr(i, 2) == "(*") {
      // The search starts after the opening pair, so "(*)" does not close itself. A comment must
      // end on its own line, because the caller passes one line at a time.
      std::size_t close = line.find("*)", i + 2);
      if (close == std::string_view::npos) {
        error = "unclosed comment";
        return kept;
      }
      i = close + 1;
    } else if (line[i] == '{') {
      std::size_t close = line.find('}', i + 1);
      if (close == std::string_view::npos) {
        error = "unclosed brace comment";
        return kept;
      }
      i = close;
    } else {
      kept += line[i];
    }
  }
  return kept;
}

// Low byte first, as the 8086 stores words: 1234 becomes 34 12.
void AppendWord(std::vector<std::uint8_t>& bytes, std::uint16_t word) {
  bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

// Resolves one item at the current end of bytes; false when not understood.
bool ResolveItem(std::string_view item, TargetLanguage language, std::uint16_t load, const HostAddresses& hosts,
                 std::vector<std::uint8_t>& bytes) {
  // The address of this item's first byte, which "*" stands for: with load 0500 and three bytes
  // already written it is 0503. It must be taken before anything is appended.
  const auto here = static_cast<std::uint16_t>(load + bytes.size());
  if (auto byte = ByteLiteral(item, language)) {
    bytes.push_back(*byte);
    return true;
  }
  if (item.size() > 1 && item[0] == '*') {
    if (auto word = WordLiteral(item.substr(1), language)) {
      // With here at 0503, *$0010 gives 0513, so the stored address moves with the load address.
      AppendWord(bytes, static_cast<std::uint16_t>(here + *word));
      return true;
    }
    return false;
  }
  if (item.size() > 2 && item.substr(item.size() - 2) == "-*") {
    std::string_view head = item.substr(0, item.size() - 2);
    if (auto word = WordLiteral(head, language)) {
      // The reverse case: $0510-* at 0503 gives 000D, a distance that shrinks as the load address
      // grows. Negative results wrap to 16 bits.
      AppendWord(bytes, static_cast<std::uint16_t>(*word - here));
      return true;
    }
    return false;
  }
  if (item.size() > 4 && item.substr(item.size() - 4) == "-*-2") {
    std::string_view name = item.substr(0, item.size() - 4);
    if (!IsName(name)) return false;
    auto found = hosts.find(std::string(name));
    if (found == hosts.end()) return false;
    // A near displacement counts from the end of its own word, hence the extra 2. A routine at
    // 0200 called from a word at 0503 gives FCFB, and 0505 + FCFB wraps back to 0200.
    AppendWord(bytes, static_cast<std::uint16_t>(found->second - here - 2));
    return true;
  }
  // Only the low byte of the address is stored, so this item takes one byte instead of two.
  // Reading item[0] relies on the caller having refused empty items.
  if (item[0] == '<') {
    if (auto address = HostReference(item.substr(1), hosts)) {
      bytes.push_back(static_cast<std::uint8_t>(*address & 0xFF));
      return true;
    }
    return false;
  }
  // Tried last, as the plain form. A word literal standing alone, such as $1234, also ends here
  // and is refused, since a name must begin with a capital letter.
  if (auto address = HostReference(item, hosts)) {
    AppendWord(bytes, *address);
    return true;
  }
  return false;
}

}  // namespace

// Splits the text into lines, joins those between opening and closing without comments, cuts the
// result into items and resolves them in order, as each "*" depends on the bytes before it. On
// failure error is set and bytes may hold a partial result, so callers must test error first.
ResolvedCode ResolveInline(std::string_view inl, TargetLanguage language, std::uint16_t load,
                           const HostAddresses& hosts) {
  const LanguageForms forms = FormsOf(language);
  ResolvedCode result;
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < inl.size();) {
    std::size_t end = inl.find('\n', start);
    if (end == std::string_view::npos) end = inl.size();
    std::string_view line = inl.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  std::size_t at = 0;
  while (at < lines.size() && Trim(lines[at]).empty()) ++at;
  // The opening must fill its line exactly, without blanks around it; only blank lines may precede
  // it.
  if (at == lines.size() || lines[at] != forms.opening) {
    result.error = "the statement does not begin with " + std::string(forms.opening);
    return result;
  }
  std::string body;
  bool closed = false;
  for (++at; at < lines.size(); ++at) {
    if (Trim(lines[at]) == ");") {
      closed = true;
      break;
    }
    // Lines are joined with nothing between them, so a separator is needed even at a line end:
    // "$90" followed by "$C3" would become one item, $90$C3, and be refused.
    body += WithoutComments(lines[at], result.error);
    if (!result.error.empty()) return result;
  }
  if (!closed) {
    result.error = "the statement is not closed by );";
    return result;
  }
  // A statement without items is valid and yields no code; the split below would otherwise report
  // one empty item.
  if (Trim(body).empty()) return result;
  // Items are cut at separators outside quotes, like the host compiler does.
  std::vector<std::string> items(1);
  bool quoted = false;
  for (char c : body) {
    if (c == '\'') quoted = !quoted;
    if (c == forms.separator && !quoted) {
      items.emplace_back();
    } else {
      items.back() += c;
    }
  }
  for (const std::string& raw : items) {
    std::string_view item = Trim(raw);
    // Also catches doubled, leading and trailing separators.
    if (item.empty()) {
      result.error = "empty item at byte " + std::to_string(result.bytes.size());
      return result;
    }
    if (!ResolveItem(item, language, load, hosts, result.bytes)) {
      result.error = "item not understood at byte " + std::to_string(result.bytes.size()) + ": " + std::string(item);
      return result;
    }
  }
  return result;
}
