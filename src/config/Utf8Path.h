#pragma once
// Paths inside the program are UTF-8 text on every platform. A std::filesystem::path made from
// a plain std::string would take it in the ANSI code page on Windows (a Cyrillic folder would
// not be found); this one takes it as UTF-8 there, and as the bytes they are on POSIX.
//
//   Utf8Path(text)   the path `text` names; an empty path (which names nothing, so every call
//                    on it fails with an error code) when `text` is not UTF-8 on a platform
//                    whose paths must be
// Thread: any.
#include <filesystem>
#include <string_view>

namespace qv {

std::filesystem::path Utf8Path(std::string_view text);

}  // namespace qv
