# shellcheck shell=bash
# Starts a private X server for a script that goes on running beside it,
# through kelvaro-xsession (which picks a free display itself and awaits the
# window manager). Sourced, not run.
#
#   xsession_start KELVARO_XSESSION WORK_DIR [OPTIONS...]
#
# OPTIONS go to kelvaro-xsession (--wm NAME, --size WxH). On success it
# exports DISPLAY and sets XSESSION_PID (end it with kill -TERM to end the
# server and the manager), XSERVER_PID and WM_PID (empty without a manager).
# Returns non-zero, with kelvaro-xsession's message on standard error, when
# the session did not come up within a minute.
xsession_start() {
  local tool=$1 work=$2
  shift 2
  local report
  report=$(mktemp "$work/xsession.XXXXXX")
  rm -f "$report"
  # The session's command writes what the script needs, then holds the
  # session open until it is ended.
  # shellcheck disable=SC2016  # expanded by the session's shell
  "$tool" "$@" -- sh -c 'printf "%s %s %s\n" "$DISPLAY" "$KELVARO_XSERVER_PID" "$KELVARO_WM_PID" > "$0.part" &&
    mv "$0.part" "$0" && exec sleep 86400' "$report" < /dev/null > /dev/null 2> "$report.err" &
  XSESSION_PID=$!
  local tries
  for ((tries = 0; tries < 600; tries++)); do
    [ -s "$report" ] && break
    kill -0 "$XSESSION_PID" 2> /dev/null || break
    sleep 0.1
  done
  if [ ! -s "$report" ]; then
    cat "$report.err" >&2
    kill -TERM "$XSESSION_PID" 2> /dev/null
    wait "$XSESSION_PID" 2> /dev/null
    XSESSION_PID=
    return 1
  fi
  local display
  read -r display XSERVER_PID WM_PID < "$report"
  export DISPLAY=$display
}
