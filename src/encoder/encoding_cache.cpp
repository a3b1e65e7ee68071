// The cache of instruction encodings: two-way sets over a table of a few
// kilobytes that grows to its fixed upper size once a source misses more
// often than it holds entries.
#include "encoder/encoding_cache.h"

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

void Place(EncodingCache& cache, const EncodingKey& key, std::string_view items, std::uint8_t byteCount) {
  const std::size_t set = SetOf(cache, key.hash);
  const std::size_t way = 2 * set + cache.older[set];
  cache.older[set] ^= 1;
  cache.tags[way] = TagOf(key.hash);
  EncodingSlot& slot = cache.slots[way];
  slot.keyLength = static_cast<std::uint8_t>(key.length);
  slot.itemsLength = static_cast<std::uint8_t>(items.size());
  slot.byteCount = byteCount;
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
    Place(cache, key, slot.items(), slot.byteCount);
  }
}

}  // namespace

bool MakeEncodingKey(TargetLanguage language, const Str255& operation, const Str255& operand1,
                     const Str255& operand2, EncodingKey& key) {
  const std::size_t length = 4 + operation.size() + operand1.size() + operand2.size();
  if (length > EncodingKey::kMaxLength) return false;
  // Each text is copied in one or two pieces of 32 (a text holds 255
  // characters of room, and none here is longer than 56); the next one, and
  // at the end a word of zero bytes, cover what a piece carried past its end.
  char* out = key.text;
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

const EncodingSlot* FindEncoding(const EncodingCache& cache, const EncodingKey& key) {
  if (cache.slotCount == 0) return nullptr;
  const std::size_t first = 2 * SetOf(cache, key.hash);
  const std::uint32_t tag = TagOf(key.hash);
  for (std::size_t way = first; way < first + 2; ++way) {
    if (cache.tags[way] == tag && Matches(cache.slots[way], key)) return &cache.slots[way];
  }
  return nullptr;
}

void StoreEncoding(EncodingCache& cache, const EncodingKey& key, std::string_view items, std::uint8_t byteCount) {
  if (key.Words() * 8 + items.size() > EncodingSlot::kRoom) return;
  if (cache.slotCount == 0) {
    Allocate(cache, 2 * kFirstSets);
  } else if (++cache.misses > cache.slotCount && cache.slotCount < 2 * kMaxSets) {
    // Straight to the full size: every table in between would be made,
    // touched and dropped again.
    Grow(cache, 2 * kMaxSets);
  }
  Place(cache, key, items, byteCount);
}

// A record: the lengths of key and items, the byte count, the key filled to
// whole words, the items.
void RecordEncoding(EncodingTrail& trail, const EncodingKey& key, std::string_view items, std::uint8_t byteCount) {
  const std::size_t keyBytes = key.Words() * 8;
  const std::size_t size = 3 + keyBytes + items.size();
  if (trail.records.size() + size > EncodingTrail::kMaxBytes) return;
  // The whole block at once: growing it step by step would copy it and
  // hold it twice.
  if (!trail.records.bytes) trail.records.bytes.reset(new char[EncodingTrail::kMaxBytes]);
  char* out = trail.records.data() + trail.records.used;
  trail.records.used += size;
  out[0] = static_cast<char>(key.length);
  out[1] = static_cast<char>(items.size());
  out[2] = static_cast<char>(byteCount);
  std::memcpy(out + 3, key.text, keyBytes);
  std::memcpy(out + 3 + keyBytes, items.data(), items.size());
}

bool FollowEncoding(EncodingTrail& trail, const EncodingKey& key, std::string_view& items, std::uint8_t& byteCount) {
  if (trail.next >= trail.records.size()) return false;
  const char* record = trail.records.data() + trail.next;
  if (static_cast<unsigned char>(record[0]) != key.length) return false;
  const std::size_t keyBytes = key.Words() * 8;
  for (std::size_t i = 0; i < keyBytes; i += 8) {
    if (LoadWord(record + 3 + i) != LoadWord(key.text + i)) return false;
  }
  const std::size_t itemsLength = static_cast<unsigned char>(record[1]);
  items = std::string_view(record + 3 + keyBytes, itemsLength);
  byteCount = static_cast<std::uint8_t>(record[2]);
  trail.next += 3 + keyBytes + itemsLength;
  return true;
}
