#pragma once
// The few file-system and clock calls the shared code needs, one implementation per platform
// (PosixFiles.cpp, Win32Files.cpp; CMake builds the platform's). Files are C runtime
// descriptors opened in binary mode (bytes go through unchanged) and never inherited by the
// programs this process starts. Failures are our negative codes (ErrorCodes.h).
//
//   OpenForReading(path, share, facts)  a descriptor of the regular file at `path`, or a code
//                                       (-5 for anything that is not a regular file); with
//                                       kNoWriters, writers are kept out while it is open and
//                                       a file a writer holds fails at once with -5
//   OpenForWriting(path, start)         a descriptor open for writing, the file made when missing;
//                                       the open never blocks (a FIFO without a reader would
//                                       hold the caller deaf in it) and anything but a regular
//                                       file or a device is refused with -5
//   ReadAt(fd, into, want, offset)      bytes read, fewer than `want` only at the end of the file
//   WriteAt(fd, data, length, offset)   true when every byte was written at `offset`
//   ReserveSpace(fd, size)              takes room for `size` bytes; false only when the system
//                                       refuses it (a full disk), true where it cannot reserve
//   ListFiles(folder, wanted, entries)  the regular files of `folder` whose names `wanted`
//                                       accepts, unsorted; each entry that cannot be examined or
//                                       read comes with the code that says why (the others, 0).
//                                       Returns 0, -6004 when the folder does not exist, or the
//                                       listing's own failure (the entries met so far are kept)
//   WildcardMatch(pattern, name)        the platform's file-name match ("*", "?"; on POSIX also
//                                       "[...]", case-sensitive; on Windows case-insensitive)
//   LastSeparator(path)                 position of the last path separator ("/", and "\" on
//                                       Windows), npos when there is none
//   IsAbsolutePath(path)                whether `path` names a place without a working folder
//                                       ("/..."; on Windows "C:\..." or "\\server\...")
//   FolderWritable(folder)              whether this process may create files in `folder`: on
//                                       POSIX access(2) for the real user; on Windows a file is
//                                       made and dropped, as only that answers for the folder's
//                                       access rules (Program Files refuses a user)
//   ExecutablePath()                    the running program's full path; throws AppError
//   LocalTime(seconds)                  broken-down local time, thread-safe
// Thread: any.
#include <cstdint>
#include <functional>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace qv::os {

enum class ReadShare { kAnyone, kNoWriters };
enum class WriteStart { kKeep, kAppend, kTruncate };

struct FolderEntry {
  std::string name;
  int code = 0;  // 0: a file that can be read; else why it cannot (an error code)
};

struct FileFacts {
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
};

int OpenForReading(const std::string& path, ReadShare share, FileFacts* facts);
int OpenForWriting(const std::string& path, WriteStart start);
int64_t ReadAt(int fd, uint8_t* into, int64_t want, int64_t offset);
bool WriteAt(int fd, const char* data, size_t length, int64_t offset);
bool ReserveSpace(int fd, int64_t size);
int ListFiles(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
              std::vector<FolderEntry>& entries);
bool WildcardMatch(std::string_view pattern, std::string_view name);
size_t LastSeparator(std::string_view path);
bool IsAbsolutePath(std::string_view path);
bool FolderWritable(const std::string& folder);
std::string ExecutablePath();
std::tm LocalTime(std::time_t seconds);

}  // namespace qv::os
