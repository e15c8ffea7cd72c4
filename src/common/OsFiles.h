#pragma once
// The few file-system and clock calls the shared code needs, one implementation per platform
// (PosixFiles.cpp, Win32Files.cpp, and for the writes that must survive a power cut
// PosixDurableWrites.cpp, Win32DurableWrites.cpp; CMake builds the platform's). Files are C runtime
// descriptors opened in binary mode (bytes go through unchanged) and never inherited by the
// programs this process starts. Failures are our negative codes (ErrorCodes.h).
//
//   OpenForReading(path, share, facts)  a descriptor of the regular file at `path`, or a code
//                                       (-5 for anything that is not a regular file); with
//                                       kNoWriters, writers are kept out while it is open and
//                                       a file a writer holds fails at once with -5
//   OpenForWriting(path, start[, created])
//                                       a descriptor open for writing, the file made when missing
//                                       (`created` then says so); the open never blocks (a FIFO
//                                       without a reader would hold the caller deaf in it) and
//                                       anything but a regular file or a device is refused with -5
//   ReadAt(fd, into, want, offset)      bytes read, fewer than `want` only at the end of the file
//   WriteAll(fd, bytes)                 0 once every byte is written at the descriptor's place
//                                       (its end when opened for appending), else the code why
//   FlushToDisk(fd)                     0 once the file's data is on stable storage, else the
//                                       code why (a device or a pipe has nothing to flush: 0)
//   FlushFolderOf(path)                 0 once the folder entry of the file `path` names (through
//                                       links) is on stable storage, so a file just made or
//                                       renamed is found after a power cut; on Windows always 0
//   ReplaceFileContents(path, bytes)    the file `path` names holds `bytes`, whole or not at all:
//                                       a new file beside it is written, flushed, given the old
//                                       one's owner and mode, and renamed over it, then the
//                                       folder is flushed. A link stays a link (its target is
//                                       replaced); a device is written in place; a FIFO, a socket
//                                       or a folder is refused with -5. On failure the old file
//                                       is untouched and the new one removed.
//   ListFiles(folder, wanted, entries)  the regular files of `folder` whose names `wanted`
//                                       accepts, unsorted; hidden files are left out (a name
//                                       starting with "." on POSIX, the hidden attribute on
//                                       Windows). Each entry that cannot be examined or read
//                                       comes with the code that says why (the others, 0).
//                                       Returns 0, -6004 when the folder does not exist, or the
//                                       listing's own failure (the entries met so far are kept)
//   WildcardMatch(pattern, name)        the platform's file-name match ("*", "?"; on POSIX also
//                                       "[...]", case-sensitive, and a leading "." is matched only
//                                       by a "." in the pattern; on Windows case-insensitive)
//   IsFolder(path)                      whether `path` names an existing folder (through links)
//   PathSeparator()                     the separator the platform's own paths use
//   LastSeparator(path)                 position of the last path separator ("/", and "\" on
//                                       Windows), npos when there is none
//   IsAbsolutePath(path)                whether `path` names a place without a working folder
//                                       ("/..."; on Windows "C:\..." or "\\server\...")
//   FolderWritable(folder)              whether this process may create files in `folder`: on
//                                       POSIX access(2) for the real user; on Windows a file is
//                                       made and dropped, as only that answers for the folder's
//                                       access rules (Program Files refuses a user)
//   TerminalFileName(name)              the bytes a file's name goes to the terminal as: on POSIX
//                                       the file system's own; on Windows the Windows-1252 bytes
//                                       the terminal has always been given (a character cp1252
//                                       lacks becomes "?"), not the program's UTF-8
//   ExecutablePath()                    the running program's full path; throws AppError
//   LocalTime(seconds)                  broken-down local time, thread-safe
// Thread: any.
#include <cstdint>
#include <ctime>
#include <functional>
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

// What ReplaceFileContents did: `code` 0, or why the file was not replaced; `opened` false when
// the failure was making the new file at all (a missing folder, a read-only disk, no right to
// write there), true when it came later (a full disk, a failed flush).
struct ReplaceResult {
  int code = 0;
  bool opened = false;
};

struct FileFacts {
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
};

int OpenForReading(const std::string& path, ReadShare share, FileFacts* facts);
int OpenForWriting(const std::string& path, WriteStart start, bool* created = nullptr);
int64_t ReadAt(int fd, uint8_t* into, int64_t want, int64_t offset);
int WriteAll(int fd, std::string_view bytes);
int FlushToDisk(int fd);
int FlushFolderOf(const std::string& path);
ReplaceResult ReplaceFileContents(const std::string& path, std::string_view bytes);
int ListFiles(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
              std::vector<FolderEntry>& entries);
bool WildcardMatch(std::string_view pattern, std::string_view name);
bool IsFolder(const std::string& path);
char PathSeparator();
size_t LastSeparator(std::string_view path);
bool IsAbsolutePath(std::string_view path);
bool FolderWritable(const std::string& folder);
std::string TerminalFileName(std::string_view name);
std::string ExecutablePath();
std::tm LocalTime(std::time_t seconds);

}  // namespace qv::os
