// A cache of instruction encodings. The encoder's items depend only
// on the target language, the operation word and the two operand texts: the
// encoder sees no symbol table, so no symbol's value reaches it. The
// one other input is the location counter, through "$" in a text the
// constant test evaluates ("$+$" is a constant there); statements with a "$"
// anywhere in their texts are therefore never cached. Pass 2 repeats every
// statement of pass 1, and sources repeat many statements, so most encodings
// are found here.
//
// The cache has a fixed upper size whatever the length of the source, and
// starts small, so that short runs (tests, the fuzzer) do not pay for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/str255.h"
#include "common/types.h"

// The key: the language and the three texts, each after its length, so that
// no two statements share a key; zero bytes fill its last word.
struct EncodingKey {
  static constexpr std::size_t kMaxLength = 56;
  std::size_t length = 0;
  std::uint64_t hash = 0;
  // Room for the texts to be copied in whole pieces (Str255::CopyInto).
  alignas(8) char text[kMaxLength + Str255::kMax];

  std::size_t Words() const { return (length + 7) / 8; }
};

// The key, filled to whole words, and then the items, side by side, so that
// a hit mostly reads one cache line.
struct alignas(64) EncodingSlot {
  static constexpr std::size_t kRoom = 56;
  std::uint8_t keyLength;
  std::uint8_t itemsLength;
  std::uint8_t byteCount;  // the bytes of code the items stand for
  // Where pass 1 recorded this encoding in the trail, plus one (0: it did
  // not), so that the trail can name the record again instead of holding
  // the encoding twice.
  std::uint32_t recordAt;
  alignas(8) char text[kRoom];

  std::size_t ItemsAt() const { return (keyLength + 7u) / 8 * 8; }
  std::string_view items() const { return {text + ItemsAt(), itemsLength}; }
};

// The statements that pass 1 encoded, in order, one after the other in one
// block. Pass 2 encodes the same statements in the same order and finds each
// at the front of what it has not yet read: a read from start to end, where
// a lookup in the cache would reach into memory far from the processor for
// most statements. The first time an encoding is met its record holds the
// key and the items; after that, while the cache still knows where that
// record is, the trail holds only a reference to it (most statements of a
// source repeat an earlier one, and a reference is three bytes where a record
// is about thirty). A statement that is not the next one of the trail
// (conditional assembly may choose others in pass 2) is looked up in the
// cache as in pass 1. The trail keeps statements up to a fixed size and then
// stops growing.
struct EncodingTrail {
  static constexpr std::size_t kMaxBytes = std::size_t{5} << 20;
  // The block is taken whole at the first record and never cleared: only
  // what was written is read, and the pages never written are never touched
  // (a vector would fill the whole block with zero bytes as it grows).
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
    char* data() { return bytes.get(); }
    const char* data() const { return bytes.get(); }
    std::size_t size() const { return used; }
  };
  Block records;
  std::size_t maxBytes = kMaxBytes;  // smaller in tests
  std::size_t next = 0;  // where pass 2 reads on
  int pass = 0;          // the pass of the last statement
};

struct EncodingCache {
  // Two slots per set. Each slot has a tag beside it, a part of its key's
  // hash (0 when the slot is empty): the tags are small enough to stay in
  // the processor's cache, so most misses never touch a slot. A new entry
  // replaces the older one of its set. The slots are left uninitialised:
  // the tags tell which hold an entry.
  std::vector<std::uint32_t> tags;
  std::vector<std::uint8_t> older;  // per set: the way to replace next
  std::unique_ptr<EncodingSlot[]> slots;
  std::size_t slotCount = 0;
  std::size_t misses = 0;  // since the cache last grew

  EncodingTrail trail;
};

// Builds the key of a statement; false when the statement must not be
// cached (a "$" in its texts) or its key does not fit.
bool MakeEncodingKey(TargetLanguage language, const Str255& operation, const Str255& operand1,
                     const Str255& operand2, EncodingKey& key);
// The cached items of the key, or nullptr.
EncodingSlot* FindEncoding(EncodingCache& cache, const EncodingKey& key);
// Records the items of the key (packed; items that do not fit a slot beside
// their key are not kept), with where the trail holds them (plus one; 0
// for nowhere).
void StoreEncoding(EncodingCache& cache, const EncodingKey& key, std::string_view items, std::uint8_t byteCount,
                   std::uint32_t recordAt);

// Pass 1: adds the statement of the key and its items to the trail; returns
// where its record is, plus one (0 when the trail is full or the items are
// longer than a record holds).
std::uint32_t RecordEncoding(EncodingTrail& trail, const EncodingKey& key, std::string_view items,
                             std::uint8_t byteCount);
// Pass 1: adds a statement whose encoding the trail already holds at
// recordAt (plus one, as RecordEncoding gave it); false when the trail is
// full.
bool RecordRepeatedEncoding(EncodingTrail& trail, std::uint32_t recordAt);
// Pass 2: when the next statement of the trail is the one of these texts,
// takes its items and returns true. The texts are put together as a key is,
// without the hash that only a lookup in the cache needs.
bool FollowEncoding(EncodingTrail& trail, TargetLanguage language, const Str255& operation, const Str255& operand1,
                    const Str255& operand2, std::string_view& items, std::uint8_t& byteCount);
