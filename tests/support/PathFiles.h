#pragma once
// Folders and files at a path of any length and with any Unicode name, made, read and removed
// with the system's own calls rather than the product's file layer, which the tests check.
// Paths are UTF-8 text, as inside the program. On Windows the calls are the wide ones, given
// the "\\?\" form of the path, so a path of any length works; on POSIX they are the usual ones.
//
//   MakeFolderAt(path)            makes the folder (its parent exists); throws on failure
//   WriteFileAt(path, bytes)      makes or empties the file and writes the bytes; throws
//   ReadFileAt(path)              the whole file; nullopt when it cannot be read
//   NamesAt(folder)               the names in the folder ("." and ".." left out), sorted
//   RemoveTreeAt(path)            removes the folder and everything below it, errors ignored
//
// Thread: any.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

void MakeFolderAt(const std::string& path);
void WriteFileAt(const std::string& path, std::string_view bytes);
std::optional<std::string> ReadFileAt(const std::string& path);
std::vector<std::string> NamesAt(const std::string& folder);
void RemoveTreeAt(const std::string& path);

}  // namespace qv::test
