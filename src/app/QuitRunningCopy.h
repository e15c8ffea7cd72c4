#pragma once
// "quorvane --quit": ends the running copy as its "Uscita" does, without the question, and waits
// until it has gone. An installer runs it before it replaces or removes the program's files,
// which a running copy holds open.
//
//   QuitRunningCopy(lockPath, callPath, limit)   asks through the running copy's window call
//                                                (kQuit), again while a starting copy does not
//                                                listen yet, and waits for its instance lock to
//                                                be free again; all within `limit`
//   QuitAnswer(outcome, limit)                   what to print and the exit status:
//                                                0 it ended, 1 none was running, 3 one still
//                                                runs (or nobody can tell), with a line on
//                                                standard error
//
// The lock is the proof: it is dropped only when the process has ended (or is ending), so a
// copy that took the request but hangs still counts as running.
// Thread: the main thread of a starting program, with a QCoreApplication (the local socket's
// event machinery) and no window.
#include <chrono>
#include <string>

#include "app/StartChecks.h"

namespace qv::app {

enum class QuitOutcome { kEnded, kNoneRunning, kNoAnswer, kStillRunning, kUnchecked };

inline constexpr std::chrono::milliseconds kQuitLimit{10000};

QuitOutcome QuitRunningCopy(const std::string& lockPath, const std::string& callPath,
                            std::chrono::milliseconds limit);
CommandLineAnswer QuitAnswer(QuitOutcome outcome, std::chrono::milliseconds limit);

}  // namespace qv::app
