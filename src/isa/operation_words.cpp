// The operation words: the directive keywords listed here, the mnemonics
// read from the table of instruction forms.
#include "isa/operation_words.h"

#include "isa/instruction_forms.h"

namespace isa {

namespace {

bool IsSizeWord(std::string_view word) {
  for (std::string_view w : kByteSizeWords)
    if (word == w) return true;
  for (std::string_view w : kWordSizeWords)
    if (word == w) return true;
  return false;
}

// MOVSB, STOSWORD: a string instruction with its size as a suffix.
bool IsSizedStringMnemonic(std::string_view word) {
  return word.size() > kStringMnemonicLength &&
         !FormsOf(word.substr(0, kStringMnemonicLength), Stage::Strings).empty() &&
         IsSizeWord(word.substr(kStringMnemonicLength));
}

}  // namespace

bool IsOperationWord(std::string_view word) {
  for (std::string_view keyword : kDirectiveKeywords)
    if (word == keyword) return true;
  return IsMnemonic(word) || IsSizedStringMnemonic(word);
}

bool IsPrefixWord(std::string_view word) {
  return !FormsOf(word, Stage::Prefix).empty() || !FormsOf(word, Stage::Repeat).empty();
}

}  // namespace isa
