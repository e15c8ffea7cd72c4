#pragma once
// Who holds an instance lock: the desktop program or the service, and its process id. The
// holder leaves one line beside its lock, so that a later start on the same INI can say who
// has it instead of failing without a word.
//
//   Line()                       the line the holder leaves: "desktop 4242" or "service 4242"
//   FromLine(text)               the holder a line names; nullopt for anything else (a lock
//                                whose holder has not written its line yet, or an older copy
//                                that writes none)
//   Text()                       for people: "the desktop program (PID 4242)", "the service
//                                (PID 4242)"
//
// Thread: any.
#include <optional>
#include <string>
#include <string_view>

namespace qv::app {

enum class InstanceRole { kDesktop, kService };

struct InstanceHolder {
  InstanceRole role = InstanceRole::kDesktop;
  long pid = 0;

  static std::optional<InstanceHolder> FromLine(std::string_view text);
  std::string Line() const;
  std::string Text() const;
};

}  // namespace qv::app
