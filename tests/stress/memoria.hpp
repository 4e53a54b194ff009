#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace stress {

// Whether this build runs under a sanitizer, whose shadow memory and
// quarantine make resident memory say nothing of the program's own use.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The process's resident memory in bytes (VmRSS of /proc/self/status), or
// -1 if it cannot be read. It reads into a buffer on the stack and
// allocates nothing, so that measuring leaves no trace in what it measures.
inline std::int64_t readResidentBytes() {
  char buffer[4096];
  const int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    return -1;
  }
  std::size_t filled = 0;
  for (;;) {
    const ssize_t got = ::read(file, buffer + filled, sizeof buffer - 1 - filled);
    if (got <= 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  ::close(file);
  buffer[filled] = '\0';
  constexpr const char* kField = "VmRSS:";
  const char* const found = std::strstr(buffer, kField);
  if (found == nullptr) {
    return -1;
  }
  const char* const number = found + std::strlen(kField);
  char* end = nullptr;
  const long long kibibytes = std::strtoll(number, &end, 10);
  return end == number ? -1 : static_cast<std::int64_t>(kibibytes) * 1024;
}

// readResidentBytes, but for the very first measure of the process, which
// runs the reading code for the first time and so would count only part of
// the library pages that it faults in; that one is thrown away.
inline std::int64_t residentBytes() {
  static const bool warmedUp = readResidentBytes() != 0;
  static_cast<void>(warmedUp);
  return readResidentBytes();
}

// How far resident memory may move over a long run: a few pages, far less
// than a run of a million cycles or a hundred million reads would leave
// behind if each kept as little as one byte.
inline constexpr std::int64_t kFlatBytes = 64 * 1024;

}  // namespace stress
