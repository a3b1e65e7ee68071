// An allocator for the program under test that makes the n-th allocation
// fail (n from ZARVO_FAIL_ALLOCATION; 0 or none: no failure), as an
// exhausted heap would, and tells at the end how many allocations were made.
// The system's naming of the working directory allocates its own block,
// which counts as one of them.
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Plain values, set before main and touched only by the allocator: the
// program is single-threaded.
unsigned long failAt = 0;
unsigned long made = 0;

struct Arming {
  Arming() {
    if (const char* n = std::getenv("ZARVO_FAIL_ALLOCATION")) failAt = std::strtoul(n, nullptr, 10);
    made = 0;
  }
  ~Arming() {
    char text[64];
    int n = std::snprintf(text, sizeof text, "[allocations: %lu]\n", made);
    ssize_t ignored = write(STDERR_FILENO, text, static_cast<std::size_t>(n));
    (void)ignored;
  }
} arming;

void* Allocate(std::size_t size) {
  ++made;
  if (made == failAt) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// Called through the library that names the working directory; with no
// buffer given, the system allocates one.
extern "C" char* getcwd(char* buffer, std::size_t size) {
  using SystemGetcwd = char* (*)(char*, std::size_t);
  static const auto system = reinterpret_cast<SystemGetcwd>(dlsym(RTLD_NEXT, "getcwd"));
  if (buffer == nullptr && ++made == failAt) {
    errno = ENOMEM;
    return nullptr;
  }
  return system(buffer, size);
}
