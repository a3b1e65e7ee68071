// The stream buffers of the program keep no put area: what a stream writes
// goes straight to xsputn, where each buffer bounds, forwards or fails it.
// A single character comes through overflow, which hands it to the same
// xsputn, so that no buffer has a second way in.
#pragma once

#include <streambuf>

class PutThroughBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
};
