#include "config/Utf8Path.h"

#include <string>

namespace qv {

std::filesystem::path Utf8Path(std::string_view text) {
  try {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (const std::exception&) {
    // Windows' wide paths cannot hold bytes that are not UTF-8.
    return {};
  }
}

}  // namespace qv
