// Whether a test can hold a process's peak of memory to a figure: a
// sanitizer keeps memory of its own (shadow, quarantine), which the peak then
// holds too.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeakMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPeakMeasurable = false;
#else
inline constexpr bool kPeakMeasurable = true;
#endif
#else
inline constexpr bool kPeakMeasurable = true;
#endif
