// The file source's mask handling on arbitrary masks: the split into folder, name prefix and
// pattern, the name match, and the enumeration of a small fixed folder tree.
//
// The input is the mask. Every mask is split; relative masks that stay inside a private
// folder (a few files, a hidden file, a subfolder) are also enumerated, below that folder's
// path, so that a run never lists the machine's own folders. Invariants: the split loses nothing
// (prefix and pattern put back together give the mask), the pattern holds no separator, every name
// the enumeration yields starts with the prefix, fits the path limit and (when not cut) is a
// regular file that the pattern matches; an enumeration ends, and with a known result code.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "FuzzPort.h"
#include "common/ErrorCodes.h"
#include "transfer/FileSource.h"
#include "transfer/Framework.h"

namespace qv::fuzz {
namespace {

void Touch(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  std::fclose(f);
}

// The folder the masks are taken in, made once per run.
const std::string& Tree() {
  static const std::string root = [] {
    const std::string r = PrivateFolder("mask");
    for (const char* name : {"/alpha.txt", "/BETA.DAT", "/noext", "/.hidden", "/a*b?.x"}) {
      Touch(r + name);
    }
    FUZZ_CHECK(mkdir((r + "/sub").c_str(), 0700) == 0);
    Touch(r + "/sub/inner.txt");
    return r;
  }();
  return root;
}

bool KnownSearchCode(int32_t code) {
  return code == 0 || code == err::kNoSearchMask || code == err::kNoMatchingFiles ||
         code == err::kDirectoryNotFound || code <= -err::kOsErrorBase ||
         code == err::kFileAccessDenied || code == err::kPathNotFound;
}

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  using namespace qv::fuzz;
  Tree();
  const std::string mask(reinterpret_cast<const char*>(data), size);
  if (mask.find('\0') != std::string::npos) return 0;  // no C path can hold one

  const MaskParts parts = SplitMask(mask);
  FUZZ_CHECK(!parts.Folder.empty());
  FUZZ_CHECK(parts.Pattern.find('/') == std::string::npos);
  if (mask.find('/') == std::string::npos) {
    FUZZ_CHECK(parts.Folder == "." && parts.Prefix.empty() && parts.Pattern == mask);
  } else {
    FUZZ_CHECK(!parts.Prefix.empty() && parts.Prefix.back() == '/');
    FUZZ_CHECK(mask.ends_with(parts.Pattern));
    FUZZ_CHECK(parts.Prefix.starts_with(parts.Folder));
  }

  if (mask.starts_with('/') || mask.find("..") != std::string::npos) return 0;
  const std::string inTree = Tree() + "/" + mask;
  const MaskParts treeParts = SplitMask(inTree);
  FuzzPort port({});
  auto record = InitTransferRecord(&port, 0);
  TransferRecord& r = *record;
  r.FileMask = inTree;
  r.FindFirstPending = true;
  std::string name;
  int yielded = 0;
  while (NextFileFromMask(r, name)) {
    FUZZ_CHECK(++yielded <= 6);  // the tree's regular files
    // Names are never cut, however deep the mask: each is a whole path to a file it matched.
    FUZZ_CHECK(name.starts_with(treeParts.Prefix));
    const std::string found = name.substr(treeParts.Prefix.size());
    FUZZ_CHECK(found.find('/') == std::string::npos);
    FUZZ_CHECK(MaskMatches(treeParts.Pattern, found));
    struct stat st {};
    FUZZ_CHECK(stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode));
  }
  FUZZ_CHECK(name.empty());
  FUZZ_CHECK(!r.Searching);
  FUZZ_CHECK(KnownSearchCode(r.ErrorCode));
  return 0;
}
