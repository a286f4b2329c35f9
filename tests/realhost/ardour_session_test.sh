#!/usr/bin/env bash
# Real-host test: Ardour 7 (headless) scans the Velmor VST3, runs two instances in a session
# on the dummy backend and saves; reopens the session, plays and saves it as it is (both
# instances must save the scene text they were given, byte for byte); then reopens it again,
# adds a third instance and saves. The saved states are checked after each save.
# Usage: ardour_session_test.sh BUNDLE_PATH WORKDIR
# WORKDIR is wiped and becomes HOME for Ardour, so the user's own setup is never read or written.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUNDLE_PATH WORKDIR" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bundle_src=$1
work=$2
ardour_lib=/usr/lib/ardour7
scanner=$ardour_lib/ardour-vst3-scanner
ardour_lua=$(command -v ardour7-lua || true)
ardour_timeout=${VELMOR_ARDOUR_TIMEOUT:-120}  # seconds per Ardour call; raise on a slow machine

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }

# DPF reports misuse of its API (an index out of range, a missing object) this way; the
# host carries on, so only the log shows it (colours removed before matching).
no_framework_assertions() {
  local log=$1 found
  found=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -n 'assertion failure' || true)
  if [ -n "$found" ]; then
    printf '%s\n' "$found" >&2
    fail "the plug-in framework reported assertion failures (log: $log)"
  fi
}

# Runs an Ardour program under a hard time limit; a hang becomes a failure, not a stuck CI job.
run_limited() {
  local log=$1
  shift
  local rc=0
  timeout -k 10 "$ardour_timeout" "$@" >"$log" 2>&1 || rc=$?
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    tail -n 40 "$log" >&2
    fail "$(basename "$1") did not finish within ${ardour_timeout}s (log: $log)"
  fi
  return $rc
}

[ -d "$bundle_src" ] || fail "no bundle at $bundle_src (build the plug-in first)"
module_rel=$(cd "$bundle_src" && ls -d Contents/*-linux/Velmor.so 2>/dev/null | head -n 1 || true)
[ -n "$module_rel" ] || fail "bundle $bundle_src has no Contents/<arch>-linux/Velmor.so"
[ -x "$scanner" ] || fail "$scanner not found (Debian package 'ardour'; scripts/install-deps.sh --tests)"
[ -n "$ardour_lua" ] || fail "ardour7-lua not found (Debian package 'ardour'; scripts/install-deps.sh --tests)"
command -v python3 >/dev/null || fail "python3 not found"
command -v timeout >/dev/null || fail "timeout (coreutils) not found"

# A fresh scratch area each run; refuse to wipe a directory this script did not make.
marker=.velmor-realhost-scratch
case "$work" in "" | "/" | "$HOME" | "$HOME/") fail "refusing to use $work as scratch" ;; esac
if [ -d "$work" ] && [ -n "$(ls -A "$work")" ] && [ ! -e "$work/$marker" ]; then
  fail "$work exists, is not empty and is not a scratch folder of this test"
fi
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
touch "$work/$marker"

export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
unset DISPLAY WAYLAND_DISPLAY  # nothing here needs a display; keep it from finding one

# Ardour instantiates the bundle from where it was scanned: install it in the scratch HOME.
bundle=$HOME/.vst3/Velmor.vst3
cp -r "$bundle_src" "$bundle"
# The scan cache stores whole-second times and is trusted only when newer than the module;
# a module stamped "now" could tie with it and be rescanned or skipped.
touch -d "@$(($(date +%s) - 2))" "$bundle/$module_rel"

step "scan: $scanner $bundle"
scan_log=$work/scan.log
rc=0
LD_LIBRARY_PATH=$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} run_limited "$scan_log" "$scanner" -f -v "$bundle" || rc=$?
cat "$scan_log"
[ $rc -eq 0 ] || fail "the VST3 scanner exited with $rc"
no_framework_assertions "$scan_log"
caches=("$XDG_CACHE_HOME"/ardour7/vst/*.v3i)
[ -f "${caches[0]}" ] || fail "the scanner wrote no cache file under $XDG_CACHE_HOME/ardour7/vst"
[ ${#caches[@]} -eq 1 ] || fail "expected one scan cache file, found ${#caches[@]}"
python3 "$here/check_ardour_output.py" scan "$scan_log" "${caches[0]}" "$bundle"

step "session: $ardour_lua velmor_session.lua"
session_dir=$work/session
session_name=velmor_realhost
lua_log=$work/session.log
rc=0
run_limited "$lua_log" "$ardour_lua" -X "$here/velmor_session.lua" "$session_dir" "$session_name" "$bundle" || rc=$?
# The midnam parser noise is about Ardour's own data files, not this test.
grep -v -e 'midnam' -e 'parser error' -e '^\^$' -e '^$' "$lua_log" || true
[ $rc -eq 0 ] || fail "ardour7-lua exited with $rc (log: $lua_log)"
grep -q '^VELMOR-SESSION-OK$' "$lua_log" || fail "the session script did not run to its end (log: $lua_log)"
no_framework_assertions "$lua_log"
session_file=$session_dir/$session_name.ardour
[ -f "$session_file" ] || fail "no saved session at $session_file"

step "states: $session_file"
python3 "$here/check_ardour_output.py" session "$session_file"
# The reloads save over the session file; keep the first save to compare with.
first_save=$work/first_save.ardour
cp "$session_file" "$first_save"

step "reopen: $ardour_lua velmor_reload.lua (adds nothing)"
reopen_log=$work/reopen.log
rc=0
run_limited "$reopen_log" "$ardour_lua" -X "$here/velmor_reload.lua" "$session_dir" "$session_name" "$bundle" || rc=$?
grep -v -e 'midnam' -e 'parser error' -e '^\^$' -e '^$' "$reopen_log" || true
[ $rc -eq 0 ] || fail "ardour7-lua exited with $rc on the reopen (log: $reopen_log)"
grep -q '^VELMOR-RELOAD-OK$' "$reopen_log" || fail "the reopen script did not run to its end (log: $reopen_log)"
no_framework_assertions "$reopen_log"

step "states after the reopen: $session_file"
python3 "$here/check_ardour_output.py" reopen "$first_save" "$session_file"

new_track="Room 3"
step "reload: $ardour_lua velmor_reload.lua (adds '$new_track')"
reload_log=$work/reload.log
rc=0
run_limited "$reload_log" "$ardour_lua" -X "$here/velmor_reload.lua" "$session_dir" "$session_name" "$bundle" "$new_track" || rc=$?
grep -v -e 'midnam' -e 'parser error' -e '^\^$' -e '^$' "$reload_log" || true
[ $rc -eq 0 ] || fail "ardour7-lua exited with $rc on the reload (log: $reload_log)"
grep -q '^VELMOR-RELOAD-OK$' "$reload_log" || fail "the reload script did not run to its end (log: $reload_log)"
no_framework_assertions "$reload_log"

step "states after the reload: $session_file"
python3 "$here/check_ardour_output.py" reload "$first_save" "$session_file" "$new_track"

echo "PASS: Ardour scanned Velmor, ran two instances, saved, reopened and saved the same scene texts, reloaded them with a third and saved all three states"
