// The cache of instruction encodings: two-way sets over a table of a few
// kilobytes that grows to its fixed upper size once a source misses more
// often than it holds entries.
#include "encoder/encoding_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t kFirstSets = 256;
constexpr std::size_t kMaxSets = 16384;  // 32,768 slots of 64 bytes, 2 MB

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether one of the eight bytes of the word is c.
bool WordHolds(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
  return ((x - kOnes) & ~x & kHighBits) != 0;
}

std::uint64_t MixWord(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 32);
}

std::uint64_t LoadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The words of the key mixed by multiplication.
std::uint64_t HashKey(const EncodingKey& key) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ key.length;
  for (std::size_t i = 0; i < key.length; i += 8) h = MixWord(h, LoadWord(key.text + i));
  return h;
}

std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32) | 1; }

std::size_t SetOf(const EncodingCache& cache, std::uint64_t hash) {
  const std::size_t sets = cache.slotCount / 2;
  return static_cast<std::size_t>(hash) & (sets - 1);
}

bool Matches(const EncodingSlot& slot, const EncodingKey& key) {
  if (slot.keyLength != key.length) return false;
  for (std::size_t i = 0; i < key.length; i += 8) {
    if (LoadWord(slot.text + i) != LoadWord(key.text + i)) return false;
  }
  return true;
}

void Place(EncodingCache& cache, const EncodingKey& key, std::string_view items, std::uint8_t byteCount,
           std::uint32_t recordAt) {
  const std::size_t set = SetOf(cache, key.hash);
  const std::size_t way = 2 * set + cache.older[set];
  cache.older[set] ^= 1;
  cache.tags[way] = TagOf(key.hash);
  EncodingSlot& slot = cache.slots[way];
  slot.keyLength = static_cast<std::uint8_t>(key.length);
  slot.itemsLength = static_cast<std::uint8_t>(items.size());
  slot.byteCount = byteCount;
  slot.recordAt = recordAt;
  std::memcpy(slot.text, key.text, key.Words() * 8);
  std::memcpy(slot.text + slot.ItemsAt(), items.data(), items.size());
}

void Allocate(EncodingCache& cache, std::size_t slots) {
  cache.slots.reset(new EncodingSlot[slots]);
  cache.slotCount = slots;
  cache.tags.assign(slots, 0);
  cache.older.assign(slots / 2, 0);
  cache.misses = 0;
}

// A larger table, with the entries the old one held.
void Grow(EncodingCache& cache, std::size_t slots) {
  std::unique_ptr<EncodingSlot[]> old = std::move(cache.slots);
  const std::vector<std::uint32_t> oldTags = std::move(cache.tags);
  Allocate(cache, slots);
  for (std::size_t i = 0; i < oldTags.size(); ++i) {
    if (oldTags[i] == 0) continue;
    const EncodingSlot& slot = old[i];
    EncodingKey key;
    key.length = slot.keyLength;
    std::memcpy(key.text, slot.text, key.Words() * 8);
    key.hash = HashKey(key);
    Place(cache, key, slot.items(), slot.byteCount, slot.recordAt);
  }
}

}  // namespace

namespace {

// The texts of a key, of length 4 plus the texts' (at most kMaxLength),
// after its language; a word of zero bytes follows them. Each text is
// copied in one or two pieces of 32 (a text holds 255 characters of room,
// and none here is longer than 56); the next one, and at the end the zero
// word, cover what a piece carried past its end.
void PutKeyText(TargetLanguage language, const Str255& operation, const Str255& operand1, const Str255& operand2,
                char* out) {
  *out++ = static_cast<char>(language);
  auto put = [&out](const Str255& text) {
    *out++ = static_cast<char>(text.size());
    std::memcpy(out, text.data(), 32);
    if (text.size() > 32) std::memcpy(out + 32, text.data() + 32, 32);
    out += text.size();
  };
  put(operation);
  put(operand1);
  put(operand2);
  std::memset(out, 0, 8);
}

}  // namespace

bool MakeEncodingKey(TargetLanguage language, const Str255& operation, const Str255& operand1,
                     const Str255& operand2, EncodingKey& key) {
  const std::size_t length = 4 + operation.size() + operand1.size() + operand2.size();
  if (length > EncodingKey::kMaxLength) return false;
  PutKeyText(language, operation, operand1, operand2, key.text);
  key.length = length;

  // "$" is the location counter, which a constant test may read. A length
  // byte of 36 looks like one too; that statement is merely not cached.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  for (std::size_t i = 0; i < length; i += 8) {
    const std::uint64_t word = LoadWord(key.text + i);
    if (WordHolds(word, '$')) return false;
    h = MixWord(h, word);
  }
  key.hash = h;
  return true;
}

EncodingSlot* FindEncoding(EncodingCache& cache, const EncodingKey& key) {
  if (cache.slotCount == 0) return nullptr;
  const std::size_t first = 2 * SetOf(cache, key.hash);
  const std::uint32_t tag = TagOf(key.hash);
  for (std::size_t way = first; way < first + 2; ++way) {
    if (cache.tags[way] == tag && Matches(cache.slots[way], key)) return &cache.slots[way];
  }
  return nullptr;
}

void StoreEncoding(EncodingCache& cache, const EncodingKey& key, std::string_view items, std::uint8_t byteCount,
                   std::uint32_t recordAt) {
  if (key.Words() * 8 + items.size() > EncodingSlot::kRoom) return;
  if (cache.slotCount == 0) {
    Allocate(cache, 2 * kFirstSets);
  } else if (++cache.misses > cache.slotCount && cache.slotCount < 2 * kMaxSets) {
    // Straight to the full size: every table in between would be made,
    // touched and dropped again.
    Grow(cache, 2 * kMaxSets);
  }
  Place(cache, key, items, byteCount, recordAt);
}

namespace {

// A record: the lengths of key and items, the byte count, the key, the
// items. A reference: three bytes, the high bit of the first set where a
// record has the key's length (56 at most), and the record's place in the
// block in the 23 bits that are left.
constexpr std::size_t kRecordHead = 3;
constexpr std::size_t kReferenceSize = 3;
constexpr unsigned char kReferenceBit = 0x80;
constexpr std::size_t kReferenceRange = std::size_t{1} << 23;
static_assert(EncodingTrail::kMaxBytes <= kReferenceRange, "a reference names any place of the block");
static_assert(EncodingKey::kMaxLength < kReferenceBit, "a record's first byte never looks like a reference");

// Room for size more bytes, or nullptr when the trail is full.
char* TrailRoom(EncodingTrail& trail, std::size_t size) {
  // A bound set past what a reference can name is held to that.
  if (trail.records.size() + size > std::min(trail.maxBytes, kReferenceRange)) return nullptr;
  // The whole block at once: growing it step by step would copy it and
  // hold it twice.
  if (!trail.records.bytes) trail.records.bytes.reset(new char[trail.maxBytes + 8]);
  char* out = trail.records.data() + trail.records.used;
  trail.records.used += size;
  return out;
}

// Whether the n bytes at a and b agree, compared a word at a time: both
// have room to be read in whole words past n (a text of a key is short, and
// the trail's block has a word of room past its end).
bool SameBytes(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (LoadWord(a + i) != LoadWord(b + i)) return false;
  }
  if (i == n) return true;
  const std::size_t unused = 8 * (8 - (n - i));
  const std::uint64_t mask =
      std::endian::native == std::endian::little ? ~std::uint64_t{0} >> unused : ~std::uint64_t{0} << unused;
  return ((LoadWord(a + i) ^ LoadWord(b + i)) & mask) == 0;
}

}  // namespace

std::uint32_t RecordEncoding(EncodingTrail& trail, const EncodingKey& key, std::string_view items,
                             std::uint8_t byteCount) {
  if (items.size() > Str255::kMax) return 0;
  char* out = TrailRoom(trail, kRecordHead + key.length + items.size());
  if (out == nullptr) return 0;
  out[0] = static_cast<char>(key.length);
  out[1] = static_cast<char>(items.size());
  out[2] = static_cast<char>(byteCount);
  std::memcpy(out + kRecordHead, key.text, key.length);
  std::memcpy(out + kRecordHead + key.length, items.data(), items.size());
  return static_cast<std::uint32_t>(out - trail.records.data()) + 1;
}

bool RecordRepeatedEncoding(EncodingTrail& trail, std::uint32_t recordAt) {
  char* out = TrailRoom(trail, kReferenceSize);
  if (out == nullptr) return false;
  const std::uint32_t at = recordAt - 1;
  out[0] = static_cast<char>(kReferenceBit | (at >> 16));
  out[1] = static_cast<char>(at >> 8);
  out[2] = static_cast<char>(at);
  return true;
}

bool FollowEncoding(EncodingTrail& trail, TargetLanguage language, const Str255& operation, const Str255& operand1,
                    const Str255& operand2, std::string_view& items, std::uint8_t& byteCount) {
  if (trail.next >= trail.records.size()) return false;
  const char* entry = trail.records.data() + trail.next;
  std::size_t size = kReferenceSize;
  const char* record = entry;
  const auto* head = reinterpret_cast<const unsigned char*>(entry);
  if ((head[0] & kReferenceBit) != 0) {
    const std::uint32_t at = (std::uint32_t{head[0] & 0x7Fu} << 16) | (std::uint32_t{head[1]} << 8) | head[2];
    record = trail.records.data() + at;
  }
  const std::size_t keyLength = static_cast<unsigned char>(record[0]);
  if (keyLength != 4 + operation.size() + operand1.size() + operand2.size()) return false;
  // The texts put together as a key (without the hash a lookup needs), for
  // a comparison in whole words.
  alignas(8) char key[EncodingKey::kMaxLength + Str255::kMax];
  PutKeyText(language, operation, operand1, operand2, key);
  if (!SameBytes(record + kRecordHead, key, keyLength)) return false;
  const std::size_t itemsLength = static_cast<unsigned char>(record[1]);
  items = std::string_view(record + kRecordHead + keyLength, itemsLength);
  byteCount = static_cast<std::uint8_t>(record[2]);
  if (record == entry) size = kRecordHead + keyLength + itemsLength;
  trail.next += size;
  return true;
}
