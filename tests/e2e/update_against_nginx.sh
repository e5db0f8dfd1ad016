#!/usr/bin/env bash
# The engine against a real web server, end to end: a suite published with
# nqpack, served by nginx (scripts/update-server), installed and updated by
# TsfetchV.dll in the Windows build's Wine prefix (watched_engine_run.exe),
# judged by the installed files, the registry and nginx's access log.
#
#   update_against_nginx.sh SCENARIO BUILD_DIR NQPACK WORK_DIR
#
# SCENARIO:
#   updates         first install, an update that finds everything current,
#                   an update after one file changed
#   server-stopped  nginx stopped in the middle of an update (after the
#                   manifest, and after the first package): the warning, the
#                   "Update" value, no installed file damaged; the next update
#                   completes
#   copy-down       a copy-down update leaves "$" files and tspend.cfg, and
#                   Tspend.exe puts them in place
#   resume          nginx stopped in the middle of the first install's large
#                   package and started again: the engine asks for the rest,
#                   nginx answers 206 from where the kept bytes end, and the
#                   installed suite is whole
#   mirror          the update server down and a mirror named by policy: the
#                   update comes from the mirror; with the mirror down too,
#                   the download warning and nothing changed
#   signed          the tree signed by nqpack publish --keys and the client
#                   trusting its first root by policy (TrustRoot): a first
#                   install, a no-op update and one changed file verify the
#                   metadata; a package changed on the server without new
#                   metadata, one swapped for another signed target, an
#                   endless metadata file, a package the metadata no longer
#                   lists, a timestamp rolled back and an expired one, a root
#                   rotation only the new keys sign, targets signed by a key
#                   that is not the role's or below the threshold, and a
#                   mirror serving a forged package are refused with the
#                   authentication warning, a missing metadata file with the
#                   download warning; nothing placed; the availability query
#                   answers 0 after a failed verification; a root rotation
#                   is taken; a trusted root or kept metadata that others may
#                   change is not trusted
#   signed-ed25519  the tree signed with an ed25519 key (which Windows' own
#                   cryptography cannot verify): the first install verifies;
#                   a new root that lists its key twice (hex digits in lower
#                   and upper case) for a threshold of 2, one whose only key is
#                   a 1024-bit RSA key, and a timestamp whose signature was
#                   changed are refused with the authentication warning,
#                   nothing placed
#   cleanup         stops every server of WORK_DIR and removes the policy this
#                   script writes (the ctest cleanup fixture runs it, so a
#                   killed test leaves nothing behind)
# NQPACK is the native nqpack; when it is not built, nqpack.exe of BUILD_DIR
# publishes under Wine (both write the same bytes).
# Exit codes: 0 passed, 1 failed.
set -euo pipefail
scenario=${1:?usage: update_against_nginx.sh SCENARIO BUILD_DIR NQPACK WORK_DIR}
build=$(realpath "${2:?}")
nqpack=${3:?}
work=$(realpath -m "${4:?}")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
scripts=$root/scripts
bin=$build/bin

# Whether the Info record asks for the engine files too ("Process"); the
# engine's configuration requests then precede the manifest.
PROCESS=FALSE

policy='HKLM\SOFTWARE\Policies\ZOKRA\Tessarin Suite VT'
suite_key='HKCU\Software\AppDataLow\Software\ZOKRA\Tessarin Suite VT'

source "$scripts/wine-env"
tess_wine_env "$build"

fail() { echo "FAIL ($scenario): $*" >&2; exit 1; }
note() { echo "-- $*"; }

remove_policy() {
  wine reg delete "$policy\\UpdateServers" /f >/dev/null 2>&1 || true
  wine reg delete "$policy\\UpdateMirrors" /f >/dev/null 2>&1 || true
  wine reg delete "$policy" /v TransferStallSeconds /f >/dev/null 2>&1 || true
  wine reg delete "$policy" /v TransferRetries /f >/dev/null 2>&1 || true
  wine reg delete "$policy" /v TrustRoot /f >/dev/null 2>&1 || true
}

if [ "$scenario" = cleanup ]; then
  for state in "$work"/*/nginx; do
    [ -d "$state" ] && "$scripts/update-server" stop "$state" >/dev/null
  done
  if [ -f "$WINEPREFIX/.tess-ready" ]; then
    # A wineserver started without the display would fail every later window.
    tess_wine_ensure_display
    remove_policy
  fi
  exit 0
fi

case $scenario in
  updates | server-stopped | copy-down | resume | mirror) ;;
  signed | signed-ed25519)
    # Signing runs in the Linux build of nqpack only.
    if [ ! -x "$nqpack" ]; then
      echo "SKIP ($scenario): no native nqpack at $nqpack"
      exit 77
    fi
    ;;
  *) fail "unknown scenario" ;;
esac

tess_wine_ensure_prefix
tess_wine_ensure_display

dir=$work/$scenario
state=$dir/nginx
suite=$dir/suite
published=$dir/server
install_win="C:\\tess-e2e\\$scenario"
install_dir=$WINEPREFIX/drive_c/tess-e2e/$scenario
# The root the signed scenarios trust is kept on the prefix's C: drive, where
# an administrator keeps it: every folder up to the volume root must be one
# that only administrators change, which a checkout under /tmp (or any other
# folder others may write, as Z: shows it) is not.
trusted_dir=$WINEPREFIX/drive_c/tess-e2e-trust/$scenario
trusted_win="C:\\tess-e2e-trust\\$scenario\\root.json"
rm -rf "$dir" "$install_dir" "$trusted_dir"
mkdir -p "$dir" "$suite" "$install_dir" "$trusted_dir"

finish() {
  "$scripts/update-server" stop "$state" >/dev/null 2>&1 || true
  remove_policy
  wine reg delete "$suite_key" /f >/dev/null 2>&1 || true
}
trap finish EXIT

publish() { # TIME
  if [ -x "$nqpack" ]; then
    "$nqpack" publish "$suite" "$published" --time "$1" >/dev/null
  else
    # Wine sees the Linux folders through drive Z:.
    (cd "$dir" && "$scripts/wine-run" "$bin/nqpack.exe" publish suite server --time "$1" >/dev/null)
  fi
}

# A file of pseudo-random bytes: large enough that its transfer takes a while.
random_file() { # PATH MEBIBYTES SEED
  python3 -c 'import random, sys; open(sys.argv[1], "wb").write(random.Random(int(sys.argv[3])).randbytes(int(sys.argv[2]) << 20))' "$@"
}

write_suite() {
  cat >"$suite/publish.cfg" <<'EOF'
[PUBLISH]
EngineVersion = 1.0.0.1
[FILE]
first.txt   | first.ui   | 1 | 0        | -
big.dat     | big.ui     | 1 | 0        | -
english.txt | lang_en.ui | 1 | Language | English
korean.txt  | lang_ko.ui | 1 | Language | Korean
last.ini    | last.ui    | 1 | 0        | -
[ENGINE]
tsengine.dat | tsengine.ui | ENGINE
EOF
  printf 'first, version 1\r\n' >"$suite/first.txt"
  random_file "$suite/big.dat" 32 1
  printf '[STATUS]\r\nTITLE=Tessarin Suite\r\n' >"$suite/english.txt"
  printf '[STATUS]\r\nTITLE=Tessarin Suite (ko)\r\n' >"$suite/korean.txt"
  printf '[LAST]\r\nVersion=1\r\n' >"$suite/last.ini"
  printf 'engine rules 1\r\n' >"$suite/tsengine.dat"
}

# Where each selected file of the suite lands on the client.
installed_path() { # TARGET
  case $1 in
    english.txt) echo "$install_dir/tsmsg.txt" ;;
    *) echo "$install_dir/$1" ;;
  esac
}
selected_targets=(first.txt big.dat english.txt last.ini)

# The client's settings as the control records them, and the administrator's
# policy that trusts the server.
configure_client() { # URL
  local reg=$dir/client.reg
  # regedit files spell the roots out.
  local info="HKEY_CURRENT_USER${suite_key#HKCU}\\Info" machine="HKEY_LOCAL_MACHINE${policy#HKLM}"
  {
    echo 'REGEDIT4'
    echo
    echo "[$info]"
    echo "\"URL\"=\"$1\""
    echo "\"UrlEngine\"=\"$1\""
    echo '"DownMsg"="TRUE"'
    echo "\"Process\"=\"$PROCESS\""
    echo '"UpdateType"="0"'
    echo
    echo "[$machine\\UpdateServers]"
    echo "\"1\"=\"$1\""
    echo
    echo "[$machine]"
    echo '"TransferStallSeconds"=dword:00000002'
  } >"$reg"
  wine reg delete "$suite_key" /f >/dev/null 2>&1 || true
  wine regedit /S "$(tess_windows_path "$reg")"
}

update_value() { # "" when there is none
  { wine reg query "$suite_key\\Info" /v Update 2>/dev/null || true; } | tr -d '\r' | sed -n 's/^ *Update *REG_SZ *//p'
}

log_mark=0
mark_log() { log_mark=$(wc -l <"$state/logs/access.log"); }
# The requests since the mark, "URI STATUS" per line, sorted.
requests_since_mark() {
  sleep 0.2  # nginx logs a request once its response is complete
  tail -n +$((log_mark + 1)) "$state/logs/access.log" | awk '{ print $2, $3 }' | sort
}

config_requests() {
  if [ "$PROCESS" = TRUE ]; then printf '/CONFIG/tsprod.ui 200\n/engine.ui 200\n'; fi
  printf '/PACK/tsman.ui 200\n'
}

expect_requests() { # WHAT EXPECTED-LINES
  local got
  got=$(requests_since_mark)
  [ "$got" = "$(sort <<<"$2")" ] || fail "$1: the server was asked for
$got
instead of
$(sort <<<"$2")"
}

RUN_OUTPUT=
run_engine() { # ENTRY SHOWPROGRESS -> RUN_OUTPUT, RUN_RESULT
  wine reg delete "$suite_key\\Info" /v Update /f >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/Microsoft/Windows/INetCache/* 2>/dev/null || true
  local status=0
  RUN_OUTPUT=$(cd "$bin" && wine "$bin/watched_engine_run.exe" "$1" "$url" "$install_win" "$2" 2>&1 | tr -d '\r') ||
    status=$?
  [ "$status" = 0 ] || fail "watched_engine_run could not call $1 (exit status $status): $RUN_OUTPUT"
  RUN_RESULT=$(sed -n 's/^result //p' <<<"$RUN_OUTPUT")
}

expect_run() { # WHAT RESULT UPDATE
  [ "$RUN_RESULT" = "$2" ] || fail "$1: the engine returned $RUN_RESULT, not $2
$RUN_OUTPUT"
  local update
  update=$(update_value)
  [ "$update" = "$3" ] || fail "$1: \"Update\" is \"$update\", not \"$3\""
}

# Every selected file installed equals the suite's, nothing unselected is
# there, and no temporary file or work folder is left.
expect_installed_suite() { # WHAT
  local target
  for target in "${selected_targets[@]}"; do
    cmp -s "$(installed_path "$target")" "$suite/$target" || fail "$1: $target is not the published file"
  done
  [ ! -e "$install_dir/korean.txt" ] || fail "$1: the Korean language file was installed"
  expect_clean_folder "$1"
}

# The install folder's "metadata" folder, which a client with a trusted root
# keeps, is required then and left out of the listing.
KEEPS_METADATA=FALSE
expect_clean_folder() { # WHAT
  local listing
  if [ "$KEEPS_METADATA" = TRUE ]; then
    [ -f "$install_dir/metadata/root.json" ] && [ -f "$install_dir/metadata/timestamp.json" ] ||
      fail "$1: no trusted metadata kept in the install folder"
  fi
  listing=$(ls -A "$install_dir" | { if [ "$KEEPS_METADATA" = TRUE ]; then grep -vx metadata; else cat; fi; } |
    { if [ "$PROCESS" = TRUE ]; then grep -vx tsengine.dat; else cat; fi; } | sort | tr '\n' ' ')
  [ "$listing" = "big.dat first.txt last.ini tsmsg.txt " ] ||
    fail "$1: the install folder holds $listing"
}

start_server() { # [PORT]
  url=$("$scripts/update-server" start "$state" "$published" "$@")
}

write_suite
publish 2024-01-15T10:30
start_server
configure_client "$url"
note "serving $published at $url"

scenario_updates() {
  note "first install, with the progress window"
  mark_log
  run_engine NqHTTPDownload 1
  expect_run "first install" 1 TRUE
  expect_installed_suite "first install"
  expect_requests "first install" "$(config_requests
    printf '/PACK/%s 200\n' first.ui big.ui lang_en.ui last.ui)"
  grep -qx 'box: File downloading is complete.' <<<"$RUN_OUTPUT" ||
    fail "first install: no completion box
$RUN_OUTPUT"

  note "everything current"
  mark_log
  run_engine NqHTTPDownload 0
  expect_run "no-op update" 1 FALSE
  expect_installed_suite "no-op update"
  expect_requests "no-op update" "$(config_requests)"

  note "one file changed"
  printf '[LAST]\r\nVersion=2\r\n' >"$suite/last.ini"
  publish 2024-02-01T09:00
  mark_log
  run_engine NqHTTPDownload 0
  expect_run "one file changed" 1 TRUE
  expect_installed_suite "one file changed"
  expect_requests "one file changed" "$(config_requests; echo '/PACK/last.ui 200')"
}

# nginx is stopped as soon as the access log shows URI served since the mark; the next
# package is a large one, so the stop lands before or during its transfer.
stop_server_after() { # URI
  local i
  for i in $(seq 3000); do
    if tail -n +$((log_mark + 1)) "$state/logs/access.log" 2>/dev/null | grep -q "^GET $1 200 "; then
      "$scripts/update-server" stop "$state" >/dev/null
      return 0
    fi
    sleep 0.01
  done
  return 1
}

scenario_server_stopped() {
  note "first install"
  run_engine NqHTTPDownload 0
  expect_run "first install" 1 TRUE
  expect_installed_suite "first install"

  local port=${url##*:} round=0 stop_after changed placed_update
  # Each row: the request after which nginx stops, the files the publisher
  # changes, "Update" after the interrupted run ("TRUE" once a file was
  # placed before the stop), and the packages the next run still fetches.
  while read -r stop_after changed placed_update refetched; do
    round=$((round + 1))
    note "stopped after $stop_after (changed: $changed)"
    local target before=$dir/before-$round
    mkdir -p "$before"
    for target in "${selected_targets[@]}"; do cp "$(installed_path "$target")" "$before/$target"; done
    for target in ${changed//,/ }; do
      case $target in
        big.dat) random_file "$suite/big.dat" 32 $((round + 10)) ;;
        *) printf 'changed in round %s\r\n' "$round" >>"$suite/$target" ;;
      esac
    done
    publish "2024-03-0${round}T09:00"
    mark_log
    stop_server_after "$stop_after" &
    local stopper=$!
    run_engine NqHTTPDownload 0
    wait "$stopper" || fail "round $round: $stop_after was never served"
    expect_run "stopped after $stop_after" 0 "$placed_update"
    grep -qx 'box: Can not download the file from the web server. Please try again later.' <<<"$RUN_OUTPUT" ||
      fail "stopped after $stop_after: no download warning
$RUN_OUTPUT"
    grep -q "^line: \[QTESS\] FetchUrl failed: $url/PACK/big.ui " <<<"$RUN_OUTPUT" ||
      fail "stopped after $stop_after: no failed fetch of big.ui in the debug lines
$RUN_OUTPUT"
    # Each installed file is whole: the old one, or (placed before the stop)
    # the new one; never a mix, never a temporary file beside it.
    for target in "${selected_targets[@]}"; do
      local now
      now=$(installed_path "$target")
      cmp -s "$now" "$before/$target" || cmp -s "$now" "$suite/$target" ||
        fail "stopped after $stop_after: $target is damaged"
    done
    cmp -s "$install_dir/big.dat" "$before/big.dat" || fail "stopped after $stop_after: big.dat was replaced"
    expect_clean_folder "stopped after $stop_after"

    note "the server is back: the next update completes"
    start_server "$port"
    mark_log
    run_engine NqHTTPDownload 0
    expect_run "after the stop at $stop_after" 1 TRUE
    expect_installed_suite "after the stop at $stop_after"
    expect_requests "after the stop at $stop_after" "$(config_requests; printf '/PACK/%s 200\n' ${refetched//,/ })"
  done <<'ROWS'
/PACK/tsman.ui big.dat,last.ini       FALSE big.ui,last.ui
/PACK/first.ui first.txt,big.dat,last.ini TRUE  big.ui,last.ui
ROWS
}

scenario_copy_down() {
  note "first install"
  run_engine NqHTTPDownload 0
  expect_run "first install" 1 TRUE
  note "one file changed, copy-down"
  printf '[LAST]\r\nVersion=2\r\n' >"$suite/last.ini"
  publish 2024-02-01T09:00
  mark_log
  run_engine NqHTTPCopyDown 0
  expect_run "copy-down" 1 TRUE
  expect_requests "copy-down" "$(config_requests; echo '/PACK/last.ui 200')"
  [ -f "$install_dir/\$last.ini" ] || fail "copy-down: no \$last.ini beside last.ini"
  cmp -s "$install_dir/\$last.ini" "$suite/last.ini" || fail "copy-down: \$last.ini is not the published file"
  [ -f "$install_dir/tspend.cfg" ] || fail "copy-down: no tspend.cfg"
  local moved
  moved=$(cd "$bin" && wine "$bin/Tspend.exe" "$install_win" 2>&1 | tr -d '\r') ||
    fail "Tspend.exe failed:
$moved"
  cmp -s "$install_dir/last.ini" "$suite/last.ini" || fail "copy-down: Tspend.exe did not put last.ini in place"
  [ ! -e "$install_dir/\$last.ini" ] || fail "copy-down: \$last.ini is still there"
}

# nginx is stopped in the middle of the large package and started again on the
# same port: the engine asks for the rest of it (a 206 in the access log, from
# where the kept bytes end) and the update completes with the whole file.
scenario_resume() {
  local port size partial start i
  port=${url##*:}
  "$scripts/update-server" stop "$state" >/dev/null
  # Eight megabytes a second: big.dat takes four seconds unless broken.
  url=$(TESS_NGINX_LIMIT_RATE=8m "$scripts/update-server" start "$state" "$published" "$port")
  mark_log
  (run_engine NqHTTPDownload 0; echo "$RUN_RESULT" >"$dir/resume.result"; echo "$RUN_OUTPUT" >"$dir/resume.out") &
  local engine=$!
  # Once big.ui flows for a second, stop nginx and start it again, now
  # without a limit.
  for i in $(seq 1 600); do
    tail -n +$((log_mark + 1)) "$state/logs/access.log" 2>/dev/null | grep -q '^GET /PACK/first.ui 200 ' && break
    sleep 0.05
  done
  sleep 1
  "$scripts/update-server" stop "$state" >/dev/null
  "$scripts/update-server" start "$state" "$published" "$port" >/dev/null
  wait "$engine" || true
  RUN_RESULT=$(cat "$dir/resume.result")
  RUN_OUTPUT=$(cat "$dir/resume.out")
  expect_run "resumed" 1 TRUE
  expect_installed_suite "resumed"
  grep -q '^line: \[QTESS\] retry 1 of 2 in 1 s: .*/PACK/big.ui ' <<<"$RUN_OUTPUT" ||
    fail "resume: no retry of big.ui in the debug lines
$RUN_OUTPUT"
  sleep 0.2  # nginx logs a request once its response is complete
  size=$(stat -c %s "$published/PACK/big.ui")
  partial=$(awk '$1 == "GET" && $2 == "/PACK/big.ui" && $3 == 206 { print $4 }' "$state/logs/access.log" | tail -n 1)
  [ -n "$partial" ] || fail "resume: no 206 answer in the access log:
$(cat "$state/logs/access.log")"
  start=$((size - partial))
  [ "$start" -gt 0 ] && [ "$start" -lt "$size" ] || fail "resume: the 206 answer started at byte $start of $size"
  note "resumed big.ui at byte $start of $size"
}

# The update server is down and an administrator names a mirror: the update
# comes from the mirror, checked as from the server; with the mirror down too,
# the update fails with the download warning and changes nothing.
scenario_mirror() {
  # Beside the scenario's folder, where the cleanup finds every server.
  local mirror_state=$work/$scenario-mirror/nginx mirror reg=$dir/mirror.reg
  rm -rf "$work/$scenario-mirror"
  local machine="HKEY_LOCAL_MACHINE${policy#HKLM}"
  mirror=$("$scripts/update-server" start "$mirror_state" "$published")
  trap "\"$scripts/update-server\" stop \"$mirror_state\" >/dev/null 2>&1 || true; finish" EXIT
  {
    echo 'REGEDIT4'
    echo
    echo "[$machine\\UpdateServers]"
    echo "\"1\"=\"$url\""
    echo "\"2\"=\"$mirror\""
    echo
    echo "[$machine\\UpdateMirrors]"
    echo "\"1\"=\"$mirror\""
  } >"$reg"
  wine regedit /S "$(tess_windows_path "$reg")"
  "$scripts/update-server" stop "$state" >/dev/null
  wine reg add "$policy" /v TransferRetries /t REG_DWORD /d 0 /f >/dev/null

  note "the server is down, the mirror serves"
  local before
  before=$(wc -l <"$mirror_state/logs/access.log")
  run_engine NqHTTPDownload 0
  expect_run "from the mirror" 1 TRUE
  expect_installed_suite "from the mirror"
  local served
  served=$(tail -n +$((before + 1)) "$mirror_state/logs/access.log" | awk '{ print $2, $3 }' | sort)
  [ "$served" = "$(sort <<<"$(config_requests; printf '/PACK/%s 200\n' first.ui big.ui lang_en.ui last.ui)")" ] ||
    fail "from the mirror: the mirror served
$served"
  grep -qx "line: \[QTESS\] fetched /PACK/big.ui from $mirror" <<<"$RUN_OUTPUT" ||
    fail "from the mirror: no line names the mirror
$RUN_OUTPUT"

  note "the server and the mirror are down"
  printf '[LAST]\r\nVersion=2\r\n' >"$suite/last.ini"
  publish 2024-02-01T09:00
  "$scripts/update-server" stop "$mirror_state" >/dev/null
  local kept=$dir/kept.ini
  cp "$install_dir/last.ini" "$kept"
  run_engine NqHTTPDownload 0
  expect_run "all down" 0 ""
  grep -qx 'box: Can not download the file from the web server. Please try again later.' <<<"$RUN_OUTPUT" ||
    fail "all down: no download warning
$RUN_OUTPUT"
  cmp -s "$install_dir/last.ini" "$kept" || fail "all down: last.ini changed"
}

# The refusal of one run: the engine returned 0, wrote the debug line,
# showed the warning, and placed nothing (the files removed on the client so
# that they are fetched, last.ini unless named, are still missing; every
# other file is as it was). With a trusted root every package is checked
# before the first file is placed: a refusal, of metadata or of a package,
# ends the run before "Update" is written, as a failed pre-check does.
expect_refused() { # WHAT LINE-PREFIX BOX UPDATE [REMOVED-TARGETS]
  expect_run "$1" 0 "$4"
  grep -qF "line: $2" <<<"$RUN_OUTPUT" || fail "$1: no debug line \"$2...\"
$RUN_OUTPUT"
  grep -qxF "box: $3" <<<"$RUN_OUTPUT" || fail "$1: no warning \"$3\"
$RUN_OUTPUT"
  [ ! -e "$install_dir/update" ] || fail "$1: the work folder was left: $(ls -A "$install_dir/update" | tr '\n' ' ')"
  local removed=" ${5:-last.ini} " target
  for target in "${selected_targets[@]}"; do
    if [[ $removed == *" $target "* ]]; then
      [ ! -e "$(installed_path "$target")" ] || fail "$1: $target was placed"
    else
      cmp -s "$(installed_path "$target")" "$suite/$target" || fail "$1: $target changed"
    fi
  done
}

forge() { python3 "$here/forge_metadata.py" "$@"; }

scenario_signed() {
  local keys=$dir/keys trusted=$trusted_dir/root.json
  local not_authenticated='This is not authenticated.You can not install [Tessarin Suite].'
  local not_downloaded='Can not download the file from the web server. Please try again later.'
  mkdir -p "$keys"
  "$nqpack" keygen --type ecdsa "$keys/online" >/dev/null
  printf '%s\n' '{"root": {"keys": ["online.key"], "threshold": 1},' \
    ' "targets": {"keys": ["online.key"], "threshold": 1},' \
    ' "snapshot": {"keys": ["online.key"], "threshold": 1},' \
    ' "timestamp": {"keys": ["online.key"], "threshold": 1}}' >"$keys/roles.json"
  publish_signed() { "$nqpack" publish "$suite" "$published" --time 2024-01-15T10:30 --keys "$keys" >/dev/null; }
  publish_signed
  # The client trusts a copy of the first root, not the server's file.
  cp "$published/metadata/1.root.json" "$trusted"
  wine reg add "$policy" /v TrustRoot /t REG_SZ /d "$trusted_win" /f >/dev/null
  KEEPS_METADATA=TRUE
  # The engine files too: engine.ui, CONFIG/tsprod.ui and the engine package
  # are targets like every other file.
  PROCESS=TRUE
  configure_client "$url"

  note "first install, verified"
  mark_log
  run_engine NqHTTPDownload 0
  expect_run "signed first install" 1 TRUE
  expect_installed_suite "signed first install"
  expect_requests "signed first install" "$(printf '/metadata/%s\n' '2.root.json 404' 'timestamp.json 200' \
    'snapshot.json 200' 'targets.json 200'; config_requests; echo '/ENGINE/tsengine.ui 200'
    printf '/PACK/%s 200\n' first.ui big.ui lang_en.ui last.ui)"
  cmp -s "$install_dir/tsengine.dat" "$suite/tsengine.dat" || fail "signed first install: no engine file"
  ! grep -q 'no trusted root' <<<"$RUN_OUTPUT" || fail "signed first install: the trusted root was not used"
  grep -qxF 'line: [QTESS] verified metadata: root 1, timestamp 1, snapshot 1, targets 1' <<<"$RUN_OUTPUT" ||
    fail "signed first install: no line names the verified versions
$RUN_OUTPUT"

  note "no-op: the kept snapshot and targets serve"
  mark_log
  run_engine NqHTTPDownload 0
  expect_run "signed no-op" 1 FALSE
  ! grep -q 'stored metadata' <<<"$RUN_OUTPUT" || fail "signed no-op: the kept metadata was not trusted
$RUN_OUTPUT"
  expect_requests "signed no-op" "$(printf '/metadata/2.root.json 404\n/metadata/timestamp.json 200\n'; config_requests)"

  note "a package changed on the server without new metadata"
  local other=$dir/other-suite staging=$dir/staging
  cp -r "$suite" "$other"
  printf '[LAST]\r\nVersion=forged\r\n' >"$other/last.ini"
  "$nqpack" publish "$other" "$staging" --time 2024-01-15T10:30 >/dev/null
  cp "$published/PACK/last.ui" "$dir/last.ui.good"
  cp "$staging/PACK/last.ui" "$published/PACK/last.ui"
  rm "$install_dir/last.ini"
  run_engine NqHTTPDownload 0
  expect_refused "changed package" "[QTESS] PACK/last.ui: not vouched for (" "$not_authenticated" ""
  cp "$dir/last.ui.good" "$published/PACK/last.ui"

  note "a package swapped for another signed target: nothing placed, not even the files before it"
  cp "$published/PACK/first.ui" "$published/PACK/last.ui"
  rm "$install_dir/first.txt"
  mark_log
  run_engine NqHTTPDownload 0
  expect_refused "swapped package" "[QTESS] PACK/last.ui: not vouched for (" "$not_authenticated" "" \
    "first.txt last.ini"
  # Both packages were fetched and checked before the first file could be placed.
  expect_requests "swapped package" "$(printf '/metadata/2.root.json 404\n/metadata/timestamp.json 200\n'
    config_requests; printf '/PACK/%s 200\n' first.ui last.ui)"
  cp "$dir/last.ui.good" "$published/PACK/last.ui"
  cp "$suite/first.txt" "$install_dir/first.txt"

  note "an endless metadata file"
  cp "$published/metadata/timestamp.json" "$dir/timestamp.good"
  # 1 GiB that takes no room on disk: a start of JSON, then zeros. Served at
  # 4 MB/s, as a network delivers it: Wine's download service reads a body
  # that arrives faster than it reads in one loop, which no abort breaks
  # (url_transfer.cpp).
  printf '{"signed": {"_type": "timestamp", "x": "' >"$published/metadata/timestamp.json"
  truncate -s 1G "$published/metadata/timestamp.json"
  local port=${url##*:}
  TESS_NGINX_LIMIT_RATE=4m start_server "$port"
  mark_log
  run_engine NqHTTPDownload 0
  start_server "$port"
  expect_refused "endless timestamp" "[QTESS] metadata: timestamp timestamp.json is longer than 16384 bytes" \
    "$not_authenticated" ""
  local sent
  sent=$(tail -n +$((log_mark + 1)) "$state/logs/access.log" | awk '$2 == "/metadata/timestamp.json" { print $4 }')
  [ -n "$sent" ] && [ "$sent" -lt $((16 << 20)) ] ||
    fail "endless timestamp: the engine read on (nginx sent ${sent:-nothing} of $((1 << 30)) bytes)"
  note "   nginx sent $sent bytes of the endless timestamp"
  cp "$dir/timestamp.good" "$published/metadata/timestamp.json"

  note "a package the metadata does not list"
  python3 -c '
import json, sys
metadata = json.load(open(sys.argv[1]))
del metadata["signed"]["targets"]["PACK/last.ui"]
json.dump(metadata, open(sys.argv[1], "w"))' "$published/metadata/targets.json"
  "$nqpack" resign --keys "$keys" "$published" --expires targets=90 >/dev/null
  run_engine NqHTTPDownload 0
  expect_refused "not listed" "[QTESS] PACK/last.ui: not vouched for (no role lists it)" "$not_authenticated" ""

  note "one file changed, republished"
  publish_signed  # lists last.ui again
  cp "$published/metadata/timestamp.json" "$dir/timestamp.old"
  printf 'first, version 2\r\n' >"$suite/first.txt"
  publish_signed
  mark_log
  run_engine NqHTTPDownload 0
  expect_run "one file changed" 1 TRUE
  expect_installed_suite "one file changed"
  # last.ini is fetched too: the refusal before left it missing.
  expect_requests "one file changed" "$(printf '/metadata/%s\n' '2.root.json 404' 'timestamp.json 200' \
    'snapshot.json 200' 'targets.json 200'; config_requests; printf '/PACK/%s 200\n' first.ui last.ui)"
  cp "$published/metadata/timestamp.json" "$dir/timestamp.new"

  note "a timestamp rolled back"
  cp "$dir/timestamp.old" "$published/metadata/timestamp.json"
  rm "$install_dir/last.ini"
  run_engine NqHTTPDownload 0
  expect_refused "rollback" "[QTESS] metadata: timestamp version " "$not_authenticated" ""
  cp "$dir/timestamp.new" "$published/metadata/timestamp.json"

  note "an expired timestamp"
  # The next timestamp version, signed by the timestamp key, but expired.
  forge sign "$published/metadata/timestamp.json" --bump --expires 2020-01-01T00:00:00Z --key "$keys/online"
  run_engine NqHTTPDownload 0
  expect_refused "expired timestamp" "[QTESS] metadata: timestamp expired at 2020-01-01T00:00:00Z" \
    "$not_authenticated" ""
  cp "$dir/timestamp.new" "$published/metadata/timestamp.json"

  note "a metadata file missing"
  rm "$published/metadata/timestamp.json"
  run_engine NqHTTPDownload 0
  expect_refused "missing timestamp" "[QTESS] metadata: timestamp timestamp.json is not on the server" \
    "$not_downloaded" ""
  cp "$dir/timestamp.new" "$published/metadata/timestamp.json"

  note "copy-down stages nothing the metadata does not vouch for"
  cp "$staging/PACK/last.ui" "$published/PACK/last.ui"
  run_engine NqHTTPCopyDown 0
  [ "$RUN_RESULT" = 0 ] || fail "copy-down of a changed package: $RUN_RESULT, not 0
$RUN_OUTPUT"
  grep -qF "line: [QTESS] PACK/last.ui: not vouched for (" <<<"$RUN_OUTPUT" ||
    fail "copy-down of a changed package: no debug line
$RUN_OUTPUT"
  [ ! -e "$install_dir/\$last.ini" ] && [ ! -e "$install_dir/tspend.cfg" ] ||
    fail "copy-down of a changed package: something was staged"
  cp "$dir/last.ui.good" "$published/PACK/last.ui"

  note "the availability query answers from verified metadata"
  run_engine NqIsExistUpdate 0
  [ "$RUN_RESULT" = 1 ] || fail "availability: $RUN_RESULT, not 1 (last.ini is missing)
$RUN_OUTPUT"
  cp "$dir/timestamp.old" "$published/metadata/timestamp.json"
  run_engine NqIsExistUpdate 0
  [ "$RUN_RESULT" = 0 ] || fail "availability after a rollback: $RUN_RESULT, not 0
$RUN_OUTPUT"
  grep -qF "line: [QTESS] metadata: timestamp version " <<<"$RUN_OUTPUT" ||
    fail "availability after a rollback: no debug line
$RUN_OUTPUT"
  cp "$dir/timestamp.new" "$published/metadata/timestamp.json"

  note "a root rotation to new keys, signed by the old and the new"
  # The new targets role needs two signatures.
  local keys2=$dir/keys2 attacker=$dir/attacker
  mkdir -p "$keys2" "$attacker"
  "$nqpack" keygen --type ecdsa "$keys2/online" >/dev/null
  "$nqpack" keygen --type ecdsa "$keys2/second" >/dev/null
  "$nqpack" keygen --type ecdsa "$attacker/key" >/dev/null
  sed 's/"targets": {"keys": \["online.key"\], "threshold": 1}/"targets": {"keys": ["online.key", "second.key"], "threshold": 2}/' \
    "$keys/roles.json" >"$keys2/roles.json"
  grep -q '"threshold": 2' "$keys2/roles.json" || fail "rotation: roles.json not rewritten"
  "$nqpack" rotate-root --keys "$keys" --new-keys "$keys2" "$published" >/dev/null
  [ -f "$published/metadata/2.root.json" ] || fail "rotation: no 2.root.json"
  mark_log
  run_engine NqHTTPDownload 0
  expect_run "after the rotation" 1 TRUE
  expect_installed_suite "after the rotation"
  expect_requests "after the rotation" "$(printf '/metadata/%s\n' '2.root.json 200' '3.root.json 404' \
    'timestamp.json 200' 'snapshot.json 200' 'targets.json 200'; config_requests; echo '/PACK/last.ui 200')"
  cmp -s "$install_dir/metadata/root.json" "$published/metadata/2.root.json" || fail "rotation: the new root is not kept"
  grep -qF 'line: [QTESS] verified metadata: root 2, ' <<<"$RUN_OUTPUT" ||
    fail "after the rotation: no line names root version 2
$RUN_OUTPUT"

  # Each forged row below leaves metadata the client may have kept; the saved
  # tree and a fresh start from the trusted root undo it.
  cp -r "$published/metadata" "$dir/metadata.good"
  restore_metadata() {
    rm -rf "$published/metadata" "$install_dir/metadata"
    cp -r "$dir/metadata.good" "$published/metadata"
  }

  note "a root rotation that only the new keys sign"
  forge root "$published/metadata" 3 --new-key "$attacker/key" --key "$attacker/key"
  rm "$install_dir/last.ini"
  run_engine NqHTTPDownload 0
  expect_refused "rotation signed by the new keys only" \
    "[QTESS] metadata: root version 3 has 0 good signatures of the 1 needed by the keys of version 2" \
    "$not_authenticated" ""
  restore_metadata

  note "targets signed by a key that is not the role's, and below the threshold"
  local signers expected
  while IFS='|' read -r signers expected; do
    # The snapshot and timestamp keys sign the chain, as their holder would.
    forge sign "$published/metadata/targets.json" --bump $signers
    forge chain "$published/metadata" --key "$keys2/online"
    run_engine NqHTTPDownload 0
    expect_refused "targets signed by${signers//--key/}" "[QTESS] metadata: targets $expected" "$not_authenticated" ""
    restore_metadata
  done <<EOF2
--key $attacker/key|has 0 good signatures of the 2 needed
--key $keys2/online|has 1 good signature of the 2 needed
--key $keys2/online --key $keys2/online|has more than one signature under the key id
--key $keys2/online --key $attacker/key|has 1 good signature of the 2 needed
EOF2

  note "a mirror serving a package the metadata does not vouch for"
  local mirror_state=$work/$scenario-mirror/nginx mirror
  rm -rf "$work/$scenario-mirror"
  cp -r "$published" "$dir/mirror-tree"
  cp "$staging/PACK/last.ui" "$dir/mirror-tree/PACK/last.ui"
  mirror=$("$scripts/update-server" start "$mirror_state" "$dir/mirror-tree")
  trap "\"$scripts/update-server\" stop \"$mirror_state\" >/dev/null 2>&1 || true; finish" EXIT
  wine reg add "$policy\\UpdateServers" /v 2 /t REG_SZ /d "$mirror" /f >/dev/null
  wine reg add "$policy\\UpdateMirrors" /v 1 /t REG_SZ /d "$mirror" /f >/dev/null
  # The update server no longer has the package: the mirror is asked for it.
  mv "$published/PACK/last.ui" "$dir/last.ui.moved"
  local mirror_mark
  mirror_mark=$(wc -l <"$mirror_state/logs/access.log")
  run_engine NqHTTPDownload 0
  expect_refused "forged package from a mirror" "[QTESS] PACK/last.ui: not vouched for (" "$not_authenticated" ""
  tail -n +$((mirror_mark + 1)) "$mirror_state/logs/access.log" | grep -q '^GET /PACK/last.ui 200 ' ||
    fail "forged package from a mirror: the mirror was not asked"
  mv "$dir/last.ui.moved" "$published/PACK/last.ui"
  "$scripts/update-server" stop "$mirror_state" >/dev/null
  wine reg delete "$policy\\UpdateMirrors" /f >/dev/null
  wine reg delete "$policy\\UpdateServers" /v 2 /f >/dev/null

  note "the verified update after the refusals"
  mark_log
  run_engine NqHTTPDownload 0
  expect_run "after the refusals" 1 TRUE
  expect_installed_suite "after the refusals"

  # Wine gives Everyone write access to a file whose Unix mode lets others write.
  note "stored metadata that others may change: the chain starts again from the trusted root"
  chmod o+w "$install_dir/metadata"
  mark_log
  run_engine NqHTTPDownload 0
  chmod o-w "$install_dir/metadata"
  expect_run "metadata writable by others" 1 FALSE
  grep -qxF "line: [QTESS] stored metadata is writable by Everyone: starting from the trusted root" <<<"$RUN_OUTPUT" ||
    fail "metadata writable by others: no debug line
$RUN_OUTPUT"
  expect_requests "metadata writable by others" "$(printf '/metadata/%s\n' '2.root.json 200' '3.root.json 404' \
    'timestamp.json 200' 'snapshot.json 200' 'targets.json 200'; config_requests)"

  note "a trusted root that others may change refuses"
  chmod o+w "$trusted"
  rm "$install_dir/last.ini"
  run_engine NqHTTPDownload 0
  chmod o-w "$trusted"
  expect_refused "trusted root writable by others" "[QTESS] metadata: root " "$not_authenticated" ""
  grep -qF "is writable by Everyone" <<<"$RUN_OUTPUT" || fail "trusted root writable by others: the line does not say why
$RUN_OUTPUT"

  note "a trusted root that cannot be read refuses, never falls back to no checks"
  rm "$trusted"
  run_engine NqHTTPDownload 0
  expect_refused "unreadable trusted root" "[QTESS] metadata: root " "$not_authenticated" ""
  grep -qF "cannot be read" <<<"$RUN_OUTPUT" || fail "unreadable trusted root: the line does not say why
$RUN_OUTPUT"
}

scenario_signed_ed25519() {
  local keys=$dir/keys trusted=$trusted_dir/root.json
  mkdir -p "$keys"
  "$nqpack" keygen --type ed25519 "$keys/online" >/dev/null
  printf '%s\n' '{"root": {"keys": ["online.key"], "threshold": 1},' \
    ' "targets": {"keys": ["online.key"], "threshold": 1},' \
    ' "snapshot": {"keys": ["online.key"], "threshold": 1},' \
    ' "timestamp": {"keys": ["online.key"], "threshold": 1}}' >"$keys/roles.json"
  "$nqpack" publish "$suite" "$published" --time 2024-01-15T10:30 --keys "$keys" >/dev/null
  cp "$published/metadata/1.root.json" "$trusted"
  wine reg add "$policy" /v TrustRoot /t REG_SZ /d "$trusted_win" /f >/dev/null
  KEEPS_METADATA=TRUE
  configure_client "$url"

  note "first install, verified with an ed25519 key"
  run_engine NqHTTPDownload 0
  expect_run "ed25519 first install" 1 TRUE
  expect_installed_suite "ed25519 first install"
  grep -qxF 'line: [QTESS] verified metadata: root 1, timestamp 1, snapshot 1, targets 1' <<<"$RUN_OUTPUT" ||
    fail "ed25519 first install: no line names the verified versions
$RUN_OUTPUT"

  local not_authenticated='This is not authenticated.You can not install [Tessarin Suite].'
  note "a new root listing its one key twice, in two spellings, for a threshold of 2"
  python3 "$here/forge_root_keys.py" "$published/metadata" 2 "$keys/online" same-key-twice
  rm -f "$install_dir/last.ini"
  run_engine NqHTTPDownload 0
  expect_refused "one key in two spellings" \
    "[QTESS] metadata: root version 2 has 1 good signature of the 2 needed by its own keys" "$not_authenticated" ""

  note "a new root whose only key is a 1024-bit RSA key"
  python3 "$here/forge_root_keys.py" "$published/metadata" 2 "$keys/online" rsa-1024
  run_engine NqHTTPDownload 0
  expect_refused "1024-bit RSA root key" \
    "[QTESS] metadata: root version 2 has 0 good signatures of the 1 needed by its own keys" "$not_authenticated" ""
  rm "$published/metadata/2.root.json"

  note "a new timestamp whose ed25519 signature was changed"
  "$nqpack" publish "$suite" "$published" --time 2024-01-16T10:30 --keys "$keys" >/dev/null
  python3 -c '
import json, sys
metadata = json.load(open(sys.argv[1]))
sig = metadata["signatures"][0]["sig"]
metadata["signatures"][0]["sig"] = ("1" if sig[0] == "0" else "0") + sig[1:]
json.dump(metadata, open(sys.argv[1], "w"))' "$published/metadata/timestamp.json"
  run_engine NqHTTPDownload 0
  expect_refused "changed ed25519 signature" "[QTESS] metadata: timestamp has 0 good signatures of the 1 needed" \
    "$not_authenticated" ""
}

case $scenario in
  updates) scenario_updates ;;
  signed) scenario_signed ;;
  signed-ed25519) scenario_signed_ed25519 ;;
  server-stopped) scenario_server_stopped ;;
  copy-down) scenario_copy_down ;;
  resume) scenario_resume ;;
  mirror) scenario_mirror ;;
esac
echo "PASS ($scenario)"
