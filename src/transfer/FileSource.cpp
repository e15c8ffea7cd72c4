#include "transfer/FileSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/ErrorCodes.h"
#include "common/OsFiles.h"
#include "transfer/Framework.h"

namespace qv {

namespace {

constexpr uint8_t kCtrlZ = 26;

}  // namespace

FolderListing ListFolder(const MaskParts& parts) {
  FolderListing listing;
  std::vector<os::FolderEntry> entries;
  listing.Error = os::ListFiles(
      parts.Folder, [&](std::string_view name) { return MaskMatches(parts.Pattern, name); },
      entries);
  for (os::FolderEntry& entry : entries) {
    if (entry.code == 0) {
      listing.Names.push_back(std::move(entry.name));
    } else {
      listing.Skipped.push_back({std::move(entry.name), entry.code});
    }
  }
  std::sort(listing.Names.begin(), listing.Names.end());
  std::sort(listing.Skipped.begin(), listing.Skipped.end());
  return listing;
}

MaskParts SplitMask(std::string_view mask) {
  const size_t sep = os::LastSeparator(mask);
  if (sep == std::string_view::npos) return {".", "", std::string(mask)};
  // The names are put after the mask's own folder text, its last separator included, so that a
  // path shown or opened keeps the separators the user typed ("C:\Invio\a.bin", never a "/"
  // after a "\").
  return {std::string(mask.substr(0, sep == 0 ? 1 : sep)), std::string(mask.substr(0, sep + 1)),
          std::string(mask.substr(sep + 1))};
}

bool MaskMatches(std::string_view pattern, std::string_view name) {
  if (os::WildcardMatch(pattern, name)) return true;
  // As Windows matches them, "x.*" also takes names without any extension.
  if (pattern.ends_with(".*")) {
    return os::WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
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
  return true;
}

void OpenForReading(TransferRecord& r) {
  r.ErrorCode = 0;
  if (r.WorkFileOpen) return;
  if (r.PathName.empty()) {
    ReportError(r, err::kFileNotFound);
    return;
  }
  os::FileFacts facts;
  const int fd = os::OpenForReading(r.PathName, os::ReadShare::kNoWriters, &facts);
  if (fd < 0) {
    ReportError(r, fd);
    return;
  }
  r.ReadAheadBuffer.assign(kReadAheadSize, 0);
  r.WorkFile = fd;
  r.FileSize = facts.size;
  r.BytesRemaining = r.FileSize;
  r.ShowStatus(r, 0);
  r.FileDate = facts.modified;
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
  const int64_t validEnd =
      r.ReadAheadEof ? std::min(r.ReadAheadEnd, r.FileDataEnd) : r.ReadAheadEnd;
  if (r.FileOffset + count > validEnd) {
    const int64_t keep = std::max<int64_t>(validEnd - r.FileOffset, 0);
    uint8_t* buffer = r.ReadAheadBuffer.data();
    if (keep > 0) std::memmove(buffer, buffer + (r.FileOffset - r.ReadAheadStart), keep);
    // The file is sent at the size it had when it was opened, which the receiver has been
    // told: what is appended meanwhile is left for the next upload, and a file cut shorter
    // meanwhile fails rather than arriving short as if whole.
    const int64_t want =
        std::min<int64_t>(kReadAheadSize - keep, r.FileSize - (r.FileOffset + keep));
    const int64_t got = os::ReadAt(r.WorkFile, buffer + keep, want, r.FileOffset + keep);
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
