// The allocation-counting tests of this program replace the global operator new and delete.
// The nothrow forms must go through the same pair: otherwise the sanitizer's own nothrow new
// allocates what the replaced delete frees (the movie sound reader allocates its record with
// new (std::nothrow)).
#include <cstddef>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete[](p); }
