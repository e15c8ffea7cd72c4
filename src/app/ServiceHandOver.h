#pragma once
// "quorvane --service": the desktop program hands the run over to quorvane-service, the
// program beside it that needs no display and no Qt at run time.
//
//   HandOverToService(argv)   replaces this process with the service program beside this one,
//                             given the same arguments (its own path first), so the service
//                             keeps this process's id, standard streams and signals; returns
//                             only when that fails, with the reason on standard error and
//                             exit status 1. On Windows the service program is started and
//                             waited for, and its exit status is returned.
//
// Thread: call it first thing in main, before any other thread exists.
namespace qv::app {

int HandOverToService(char** argv);

}  // namespace qv::app
