// The decoder of 8086 instructions; see decoder.h.
#include "disasm/decoder.h"

std::string_view DecodeStatusText(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::Decoded: return "an instruction";
    case DecodeStatus::UnknownOpcode: return "no 8086 instruction";
    case DecodeStatus::LaterProcessor: return "an instruction of a later processor";
    case DecodeStatus::Truncated: return "an instruction cut off at the end";
  }
  return {};
}

DecodedInstruction DecodeInstruction(std::span<const std::uint8_t> bytes, std::size_t position,
                                     std::uint16_t address) {
  DecodedInstruction instruction;
  instruction.address = address;
  instruction.status = DecodeStatus::UnknownOpcode;
  instruction.length = position < bytes.size() ? 1 : 0;
  return instruction;
}

std::string DefaultFieldText(const DecodedInstruction&, const DecodedOperand&, FieldRole) { return {}; }

std::string FormatInstruction(const DecodedInstruction&, const FieldRenderer&) { return {}; }

Reencoding CompareReencoding(const DecodedInstruction&, std::span<const std::uint8_t>, std::size_t,
                             const FieldRenderer&) {
  return Reencoding::NoText;
}
