#include "transfer/FileSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/ErrorCodes.h"
#include "transfer/Framework.h"

namespace qv {

namespace {

constexpr uint8_t kCtrlZ = 26;

}  // namespace

// Each entry is judged on its own: errno is cleared before every readdir, so a failure met on
// an earlier entry (a dangling link's stat, a name the locale cannot decode) is never taken for
// the end of the folder going wrong.
FolderListing ListFolder(const MaskParts& parts) {
  FolderListing listing;
  DIR* dir = opendir(parts.Folder.c_str());
  if (dir == nullptr) {
    const int e = errno;
    listing.Error = (e == ENOENT || e == ENOTDIR) ? err::kDirectoryNotFound : OsErrorCode(e);
    return listing;
  }
  const int dirFd = dirfd(dir);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) listing.Error = OsErrorCode(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !MaskMatches(parts.Pattern, name)) continue;
    struct stat st {};
    if (fstatat(dirFd, entry->d_name, &st, 0) != 0) {
      listing.Skipped.push_back({std::string(name), OsErrorCode(errno)});
    } else if (!S_ISREG(st.st_mode)) {
      continue;  // folders and devices are never sent, and need no word
    } else if (faccessat(dirFd, entry->d_name, R_OK, AT_EACCESS) != 0) {
      listing.Skipped.push_back({std::string(name), OsErrorCode(errno)});
    } else {
      listing.Names.emplace_back(name);
    }
  }
  closedir(dir);
  std::sort(listing.Names.begin(), listing.Names.end());
  std::sort(listing.Skipped.begin(), listing.Skipped.end());
  return listing;
}

namespace {

// Reads up to `want` bytes at `offset`, retrying short reads; -errno code on failure.
int64_t ReadAt(int fd, uint8_t* into, int64_t want, int64_t offset) {
  int64_t got = 0;
  while (got < want) {
    const ssize_t n = pread(fd, into + got, static_cast<size_t>(want - got), offset + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return OsErrorCode(errno);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

MaskParts SplitMask(std::string_view mask) {
  const size_t sep = mask.rfind('/');
  if (sep == std::string_view::npos) return {".", "", std::string(mask)};
  std::string folder(mask.substr(0, sep == 0 ? 1 : sep));
  std::string prefix = folder.back() == '/' ? folder : folder + "/";
  return {std::move(folder), std::move(prefix), std::string(mask.substr(sep + 1))};
}

bool MaskMatches(std::string_view pattern, std::string_view name) {
  const std::string p(pattern);
  const std::string n(name);
  if (fnmatch(p.c_str(), n.c_str(), 0) == 0) return true;
  // As on the product's home platform, "x.*" also takes names without any extension.
  if (p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0) {
    return fnmatch(p.substr(0, p.size() - 2).c_str(), n.c_str(), 0) == 0;
  }
  return false;
}

void CloseSearch(TransferRecord& r) {
  r.SearchRec = {};
  r.Searching = false;
}

bool NextFileFromMask(TransferRecord& r, std::string& name) {
  name.clear();
  if (r.FileMask.empty()) {
    ReportError(r, err::kNoSearchMask);
    return false;
  }
  const MaskParts parts = SplitMask(r.FileMask);
  if (r.FindFirstPending) {
    r.SearchRec = {};
    FolderListing listing = ListFolder(parts);
    const int code = listing.Error;
    r.SearchRec.Names = std::move(listing.Names);
    r.Searching = true;
    if (code == 0 && r.SearchRec.Names.empty()) {
      ReportError(r, err::kNoMatchingFiles);
      CloseSearch(r);
      return false;
    }
    r.FindFirstPending = false;
    if (code != 0) {
      ReportError(r, code);
      CloseSearch(r);
      return false;
    }
  }
  if (!r.Searching || r.SearchRec.Next >= r.SearchRec.Names.size()) {
    CloseSearch(r);  // the list has ended: no error
    return false;
  }
  name = parts.Prefix + r.SearchRec.Names[r.SearchRec.Next++];
  if (name.size() > kMaxPathLen) name.resize(kMaxPathLen);
  return true;
}

void OpenForReading(TransferRecord& r) {
  r.ErrorCode = 0;
  if (r.WorkFileOpen) return;
  if (r.PathName.empty()) {
    ReportError(r, err::kFileNotFound);
    return;
  }
  const int fd = open(r.PathName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    ReportError(r, OsErrorCode(errno));
    return;
  }
  struct stat st {};
  int failure = 0;
  if (fstat(fd, &st) != 0) {
    failure = OsErrorCode(errno);
  } else if (!S_ISREG(st.st_mode)) {
    failure = err::kFileAccessDenied;
  } else if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    failure = OsErrorCode(errno);
  }
  if (failure != 0) {
    close(fd);
    ReportError(r, failure);
    return;
  }
  r.ReadAheadBuffer.assign(kReadAheadSize, 0);
  r.WorkFile = fd;
  r.FileSize = st.st_size;
  r.BytesRemaining = r.FileSize;
  r.ShowStatus(r, 0);
  r.FileDate = st.st_mtime;
  r.FileOffset = r.ReadAheadStart = r.ReadAheadEnd = r.LastReadOffset = 0;
  r.ReadAheadEof = false;
  r.WorkFileOpen = true;
}

bool ReadFileBlock(TransferRecord& r, uint8_t* block, int32_t& count) {
  if (!r.WorkFileOpen || r.FileOffset >= r.FileSize) {
    count = 0;
    return true;
  }
  count = std::clamp(count, 0, kReadAheadSize);
  if (r.FileOffset > r.ReadAheadEnd) r.ReadAheadEnd = r.FileOffset;
  if (r.FileOffset < r.LastReadOffset) r.ReadAheadEnd = r.FileOffset;  // a step back: reload
  // Past the end of the file the buffer holds filler, never data worth keeping.
  const int64_t validEnd = r.ReadAheadEof ? std::min(r.ReadAheadEnd, r.FileDataEnd) : r.ReadAheadEnd;
  if (r.FileOffset + count > validEnd) {
    const int64_t keep = std::max<int64_t>(validEnd - r.FileOffset, 0);
    uint8_t* buffer = r.ReadAheadBuffer.data();
    if (keep > 0) std::memmove(buffer, buffer + (r.FileOffset - r.ReadAheadStart), keep);
    // The file is sent at the size it had when it was opened, which the receiver has been
    // told: what is appended meanwhile is left for the next upload, and a file cut shorter
    // meanwhile fails rather than arriving short as if whole.
    const int64_t want = std::min<int64_t>(kReadAheadSize - keep, r.FileSize - (r.FileOffset + keep));
    const int64_t got = ReadAt(r.WorkFile, buffer + keep, want, r.FileOffset + keep);
    if (got < want) {  // a failed read (a negative code), or a file cut shorter meanwhile
      ReportError(r, got < 0 ? static_cast<int32_t>(got) : err::kReadBeyondEof);
      count = 0;
      return true;
    }
    r.ReadAheadStart = r.FileOffset;
    r.ReadAheadEnd = r.FileOffset + kReadAheadSize;
    r.ReadAheadEof = r.FileOffset + keep + got >= r.FileSize;
    if (r.ReadAheadEof) {
      r.FileDataEnd = r.FileSize;
      std::fill(buffer + keep + got, buffer + kReadAheadSize, kCtrlZ);
    }
  }
  std::memcpy(block, r.ReadAheadBuffer.data() + (r.FileOffset - r.ReadAheadStart), count);
  r.LastReadOffset = r.FileOffset;
  if (r.ReadAheadEof && r.FileOffset + count >= r.FileDataEnd) {
    count = static_cast<int32_t>(r.FileDataEnd - r.FileOffset);
    return true;
  }
  return false;
}

void CloseReading(TransferRecord& r) {
  if (!r.WorkFileOpen) return;
  close(r.WorkFile);  // a read-only close has nothing to lose: its result is not needed
  r.WorkFile = -1;
  r.ReadAheadBuffer = {};
  r.WorkFileOpen = false;
}

}  // namespace qv
