// A text of at most 255 characters, the one string type of the assembler.
// Every operation that could make the text longer cuts it at 255, so no caller
// can forget the limit. Indices in this interface are 0-based (like
// std::string); the line-level helpers that speak of positions return 1-based
// positions with 0 for "not found".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class Str255 {
 public:
  static constexpr std::size_t kMax = 255;
  static constexpr std::size_t npos = std::string_view::npos;

  Str255() {}
  // Copies move only the characters in use: a Str255 is copied on every
  // statement and item, and most texts are short.
  Str255(const Str255& other) : length_(other.length_) { CopyText(data_.data(), other.data_.data(), length_); }
  Str255& operator=(const Str255& other) {
    if (this != &other) {
      length_ = other.length_;
      CopyText(data_.data(), other.data_.data(), length_);
    }
    return *this;
  }
  Str255(std::string_view text) { Assign(text); }  // NOLINT: implicit on purpose
  Str255(const char* text) : Str255(std::string_view(text)) {}  // NOLINT

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  char operator[](std::size_t i) const { return data_[i]; }
  char& operator[](std::size_t i) { return data_[i]; }
  char front() const { return data_[0]; }
  char back() const { return data_[length_ - 1]; }
  const char* data() const { return data_.data(); }
  std::string_view view() const { return {data_.data(), length_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  // Copies the characters to out, which must have room for kMax characters:
  // whole pieces are moved, so what follows the text in out is overwritten.
  void CopyInto(char* out) const { CopyText(out, data_.data(), length_); }

  void clear() { length_ = 0; }
  void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(text.size() < kMax ? text.size() : kMax);
    text.copy(data_.data(), length_);
  }
  // The first n characters at from (as many as fit), where from is followed
  // by at least kMax readable characters, so that whole pieces can be moved.
  void AssignPadded(const char* from, std::size_t n) {
    length_ = static_cast<std::uint8_t>(n < kMax ? n : kMax);
    CopyText(data_.data(), from, length_);
  }
  // The n characters of another text from index pos on (pos + n at most its
  // size): a short part, the usual field of a line, is moved as one piece.
  void AssignPart(const Str255& source, std::size_t pos, std::size_t n) {
    length_ = static_cast<std::uint8_t>(n);
    if (n <= kPiece && pos + kPiece <= kMax) {
      std::memcpy(data_.data(), source.data_.data() + pos, kPiece);
    } else {
      std::memmove(data_.data(), source.data_.data() + pos, n);
    }
  }
  // Appends as much of the text as fits.
  Str255& append(std::string_view text) {
    std::size_t room = kMax - length_;
    std::size_t n = text.size() < room ? text.size() : room;
    text.copy(data_.data() + length_, n);
    length_ = static_cast<std::uint8_t>(length_ + n);
    return *this;
  }
  Str255& push_back(char c) {
    if (length_ < kMax) data_[length_++] = c;
    return *this;
  }
  Str255& operator+=(std::string_view text) { return append(text); }
  Str255& operator+=(char c) { return push_back(c); }

  // Inserts before index pos (pos <= size); the result is cut at 255.
  void insert(std::size_t pos, std::string_view text) {
    if (pos > length_) pos = length_;
    // A text that lies in this one is copied first, as the move below
    // changes it.
    char copy[kMax];
    if (text.data() >= data_.data() && text.data() < data_.data() + kMax) {
      const std::size_t n = text.size() < kMax ? text.size() : kMax;
      std::memcpy(copy, text.data(), n);
      text = std::string_view(copy, n);
    }
    const std::size_t room = kMax - pos;
    const std::size_t put = text.size() < room ? text.size() : room;
    const std::size_t tail = length_ - pos < room - put ? length_ - pos : room - put;
    std::memmove(data_.data() + pos + put, data_.data() + pos, tail);
    std::memcpy(data_.data() + pos, text.data(), put);
    length_ = static_cast<std::uint8_t>(pos + put + tail);
  }
  // Deletes up to n characters starting at index pos.
  void erase(std::size_t pos, std::size_t n = npos) {
    if (pos >= length_) return;
    if (n > length_ - pos) n = length_ - pos;
    std::memmove(data_.data() + pos, data_.data() + pos + n, length_ - pos - n);
    length_ = static_cast<std::uint8_t>(length_ - n);
  }
  // Keeps the first n characters.
  void truncate(std::size_t n) {
    if (n < length_) length_ = static_cast<std::uint8_t>(n);
  }
  Str255 substr(std::size_t pos, std::size_t n = npos) const {
    if (pos >= length_) return {};
    return Str255(view().substr(pos, n));
  }
  std::size_t find(std::string_view text, std::size_t from = 0) const { return view().find(text, from); }
  std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }
  bool starts_with(std::string_view text) const { return view().substr(0, text.size()) == text; }
  bool ends_with(std::string_view text) const {
    return length_ >= text.size() && view().substr(length_ - text.size()) == text;
  }

  friend bool operator==(const Str255& a, const Str255& b) { return a.view() == b.view(); }
  friend bool operator==(const Str255& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Str255& a, const char* b) { return a.view() == std::string_view(b); }
  friend Str255 operator+(Str255 a, std::string_view b) { return a.append(b); }
  friend Str255 operator+(Str255 a, char c) { return a.push_back(c); }
  friend Str255 operator+(Str255 a, const Str255& b) { return a.append(b.view()); }
  friend Str255 operator+(Str255 a, const char* b) { return a.append(b); }

 private:
  // Copies the first n characters of one text to another in pieces of 32:
  // both arrays hold 255 characters, so every whole piece that fits may be
  // moved, and a short text, the usual one, takes a piece or two without a
  // call into the library.
  static constexpr std::size_t kPiece = 32;
  static void CopyText(char* to, const char* from, std::size_t n) {
    if (n <= kPiece) {
      std::memcpy(to, from, kPiece);
      return;
    }
    std::size_t i = 0;
    for (; i < n && i + kPiece <= kMax; i += kPiece) std::memcpy(to + i, from + i, kPiece);
    if (i < n) std::memcpy(to + i, from + i, n - i);
  }

  // Only the first length_ characters are ever read; the rest stays
  // uninitialised so that making a text costs nothing.
  std::array<char, kMax> data_;
  std::uint8_t length_ = 0;
};

inline Str255 operator+(std::string_view a, const Str255& b) { return Str255(a) + b; }
inline Str255 operator+(const char* a, const Str255& b) { return Str255(a) + b; }
