// The one list of operation words: every word that stands in the operation
// field as an instruction, a prefix or a directive. The directive table, the
// macro definitions, the warnings about a word in the label column and the
// check of a predefined name read it here, so that no caller has to try
// encodings to learn whether a word is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace isa {

// The directive keywords; the run's directive table holds their handlers.
enum class Directive : std::uint8_t {
  Org, Ds, Defs, Dl, Defl, Db, Defb, Dw, Defw, Ext, Equ, Set, If, Else, EndIf, End, Macro,
  EndMacro,  // ends a macro body; no statement of its own
  Include,
  None,      // no directive: the row of an instruction, whose keyword is never compared
};

// In the order of the Directive enumeration.
constexpr std::string_view kDirectiveKeywords[] = {
    "ORG", "DS", "DEFS", "DL", "DEFL", "DB", "DEFB", "DW", "DEFW", "EXT", "EQU", "SET",
    "IF",  "ELSE", "ENDIF", "END", "MACRO", "ENDM", "INCLUDE",
};
static_assert(std::size(kDirectiveKeywords) == static_cast<std::size_t>(Directive::None));

constexpr std::string_view KeywordOf(Directive directive) {
  return directive == Directive::None ? std::string_view{} : kDirectiveKeywords[static_cast<std::size_t>(directive)];
}

// Whether the word is an instruction mnemonic (MOVSB and STOSWORD
// included), a prefix (LOCK, REP and its variants) or a directive: a
// statement with it as its operation is no macro call, and a symbol of the
// name makes every such statement a Macro-Error.
bool IsOperationWord(std::string_view word);

// Whether the word is a prefix of an instruction (LOCK, a repeat prefix),
// an instruction of its own only in front of another one.
bool IsPrefixWord(std::string_view word);

}  // namespace isa
