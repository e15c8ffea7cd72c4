#!/usr/bin/env bash
# A private X server for a script's run.
#
#   qv_rerun_in_xvfb SCRIPT [ARG...]   runs SCRIPT again, with its arguments, under xvfb-run on
#                                      a free display of its own, and exits with its status;
#                                      inside that run it returns at once. xvfb-run waits until
#                                      the server accepts clients and ends it with the run.
#   qv_start_xvfb                      starts a private Xvfb and exports DISPLAY; the server
#                                      ends with the calling shell
qv_rerun_in_xvfb() {
  local script
  script=$(realpath "$1")
  shift
  # Keyed by the script, so that a script started from inside another's run gets its own.
  [ "${QV_XVFB_RUN:-}" = "$script" ] && return 0
  QV_XVFB_RUN=$script exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$script" "$@"
}

qv_start_xvfb() {
  local display
  for display in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  QV_XVFB_PID=$!
  trap 'kill "$QV_XVFB_PID" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.05
  done
  export DISPLAY=":$display"
}
