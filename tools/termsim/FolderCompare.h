#pragma once
// Whether a download folder holds exactly the files of a source folder, byte for byte.
//
//   CompareFolders(source, received)  one line per problem: a file missing, different (with
//                                     the first differing offset) or not expected; empty when
//                                     everything matches
//   SourceFiles(folder)               the names that count: regular files not starting with "."
#include <filesystem>
#include <string>
#include <vector>

namespace qvtools {

std::vector<std::string> SourceFiles(const std::filesystem::path& folder);
std::vector<std::string> CompareFolders(const std::filesystem::path& source,
                                        const std::filesystem::path& received);

}  // namespace qvtools
