#include "app/ConfigKey.h"

#include <cstdint>

namespace qv::app {

std::string ConfigKey(std::string_view path) {
  constexpr uint64_t kOffsetBasis = 14695981039346656037ull;
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t hash = kOffsetBasis;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  constexpr char kDigits[] = "0123456789abcdef";
  std::string key(16, '0');
  for (size_t i = key.size(); i-- > 0; hash >>= 4) key[i] = kDigits[hash & 0xf];
  return key;
}

}  // namespace qv::app
