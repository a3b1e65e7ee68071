// Numbers written in hexadecimal: bare digits for the listing, and the byte
// and word literals of the target language for the inline-code file.
#pragma once

#include <cstdint>

#include "common/str255.h"
#include "common/types.h"

Str255 HexByte(std::int32_t n);
Str255 HexWord(std::int32_t n);
Str255 ByteItem(TargetLanguage language, std::int32_t n);
Str255 WordItem(TargetLanguage language, std::int32_t n);
// A byte literal as the encoder and DW put it into an item string: the
// ByteItem with its first character replaced by kGeneratedByteMark.
Str255 GeneratedByteItem(TargetLanguage language, std::int32_t n);
