#pragma once
// The file source: every regular file matching the record's FileMask, and the current file
// read in blocks through an 8192-byte read-ahead buffer (a block may be asked for again from an
// earlier offset, as a resend does).
//
//   NextFileFromMask(r, name)  the path of the next file of FileMask; false at the end of the
//                              list or after a reported error (-6002, -6003, -6004, -c)
//   OpenForReading(r)          opens PathName read-only with a shared lock; failure in ErrorCode
//   ReadFileBlock(r, b, count) count in: wanted (<= 8192), out: given; true at the end of file,
//                              which is the size at open (FileSize): bytes appended later are
//                              not read, and a file found shorter fails with -100
//   CloseReading(r)            closes the current file
//   CloseSearch(r)             ends an open directory search
//   SplitMask(mask)            the folder to list, the text put before each name, the pattern
//   MaskMatches(pattern, name) shell-style match; a final ".*" also matches names without a dot
//   ListFolder(parts)          the matching files of parts.Folder that can be sent, in name
//                              order, and those that cannot (with the code why)
//
// Masks use the platform's separators ("/"; on Windows "\" and "/"). The folder is everything
// before the last one (a lone leading one stays); each name found follows the mask's text up to
// and including that separator, so a path keeps the separators it was given. A mask without a
// separator lists the current folder and yields bare names.
// Only regular, visible files match: directories, devices and hidden files (a name starting
// with "." on POSIX, the hidden attribute on Windows) never do.
// Names are bytes: one that is not valid text in the locale (a Latin-1 name copied from a
// Windows share) is listed and sent as it is. A matching entry that cannot be examined or read
// (a dangling link, a file without read permission) is skipped, and the rest of the folder
// still goes out.
// Open: the file is opened read-only and locked with flock(LOCK_SH | LOCK_NB). Writers that
// take the exclusive lock are kept out for the whole send, readers are not; a file that a
// writer holds locked fails at once with -5 ("File access denied") instead of stalling the
// transfer.
// Thread: the thread that holds r.Lock, or the UI thread while no transfer runs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/TransferRecord.h"

namespace qv {

struct MaskParts {
  std::string Folder;   // folder to list ("." for a mask without a separator)
  std::string Prefix;   // put before each found name
  std::string Pattern;  // matched against the names
};

struct SkippedFile {
  std::string Name;
  int Code = 0;  // why it cannot be sent (an error code)
  bool operator<(const SkippedFile& other) const { return Name < other.Name; }
};

struct FolderListing {
  std::vector<std::string> Names;    // regular, readable files, sorted
  std::vector<SkippedFile> Skipped;  // matching entries that cannot be sent, sorted
  int Error = 0;                     // the folder itself cannot be listed: a negative code
};

MaskParts SplitMask(std::string_view mask);
FolderListing ListFolder(const MaskParts& parts);
bool MaskMatches(std::string_view pattern, std::string_view name);

bool NextFileFromMask(TransferRecord& r, std::string& name);
void OpenForReading(TransferRecord& r);
bool ReadFileBlock(TransferRecord& r, uint8_t* block, int32_t& count);
void CloseReading(TransferRecord& r);
void CloseSearch(TransferRecord& r);

}  // namespace qv
