#!/usr/bin/env bash
# Waits with a deadline, for the scripts of the Windows run (sourced).
#
#   qv_wait SECONDS COMMAND...       runs COMMAND until it succeeds; non-zero once SECONDS
#                                    have passed without that
#   qv_wait_line LOG TEXT SECONDS    until the program has written a status line holding TEXT
#                                    into LOG
#   qv_wait_gone PATH SECONDS        until PATH is no more
#   qv_wait_ended PID SECONDS        until the process PID has ended
#   qv_wait_reading PID SECONDS      until the process PID waits in a read from a terminal: a
#                                    Kermit receiver that has set up its line and waits for
#                                    the first packet (the kernel shows the system call a
#                                    process waits in, read being number 0, and its file)

qv_wait() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

qv_wait_line() { qv_wait "$3" grep -qF -- "$2" "$1" 2>/dev/null; }

qv_absent() { [ ! -e "$1" ]; }
qv_wait_gone() { qv_wait "$2" qv_absent "$1"; }

qv_ended() { ! kill -0 "$1" 2>/dev/null; }
qv_wait_ended() { qv_wait "$2" qv_ended "$1"; }

qv_reading_terminal() {
  local call fd
  read -r call fd _ <"/proc/$1/syscall" 2>/dev/null || return 1
  [ "$call" = 0 ] && [[ "$(readlink "/proc/$1/fd/$((fd))" 2>/dev/null)" == /dev/pts/* ]]
}
qv_wait_reading() { qv_wait "$2" qv_reading_terminal "$1"; }
