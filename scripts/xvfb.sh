#!/usr/bin/env bash
# A private X server for a script's run.
#
#   qv_rerun_in_xvfb SCRIPT [ARG...]   runs SCRIPT again, with its arguments, under xvfb-run on
#                                      a free display of its own, and exits with its status;
#                                      inside that run it returns at once. xvfb-run waits until
#                                      the server accepts clients and ends it with the run.
# By hand, `xvfb-run -a COMMAND` does the same for one command.
qv_rerun_in_xvfb() {
  local script
  script=$(realpath "$1")
  shift
  # Keyed by the script, so that a script started from inside another's run gets its own.
  [ "${QV_XVFB_RUN:-}" = "$script" ] && return 0
  QV_XVFB_RUN=$script exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$script" "$@"
}
