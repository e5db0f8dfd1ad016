#!/usr/bin/env bash
# A published tree served by scripts/update-server (started and stopped by the
# ctest fixture update_server): the manifest is fetched over HTTP byte for
# byte, the access log shows each request, a publish while the server runs is
# served whole, started by root its workers run as "nobody", a state or served
# folder that nginx.conf would not keep as it is is refused before anything is
# written or stopped, and `stop` ends exactly that nginx.
#   update_server_test.sh NQPACK SUITE STATE_DIR
set -euo pipefail
nqpack=$1 suite=$2 state=$3
root=$state/root
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
server=$here/../../../scripts/update-server
fail() { echo "FAIL: $*" >&2; exit 1; }

url=$(cat "$state/url") || fail "no base URL: the fixture update_server_start did not run"
"$server" status "$state" >/dev/null || fail "the server is not running"

fetch() {  # fetch URL FILE -> prints the HTTP status
  python3 - "$1" "$2" <<'PY'
import sys, urllib.request, urllib.error
try:
    with urllib.request.urlopen(sys.argv[1], timeout=10) as r:
        open(sys.argv[2], "wb").write(r.read())
        print(r.status)
except urllib.error.HTTPError as e:
    print(e.code)
PY
}

logged() {  # waits up to 2 s for a line of the access log (an extended regex)
  local i
  for i in $(seq 1 20); do
    grep -qxE "$1" "$state/logs/access.log" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "access log lacks \"$1\"; it holds:
$(cat "$state/logs/access.log" 2>/dev/null)"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$nqpack" publish "$suite" "$root" --time 2024-01-15T10:30 >/dev/null
[ "$(fetch "$url/PACK/tsman.ui" "$work/tsman.ui")" = 200 ] || fail "PACK/tsman.ui not served"
cmp -s "$work/tsman.ui" "$root/PACK/tsman.ui" || fail "PACK/tsman.ui differs from the published file"
logged "GET /PACK/tsman\.ui 200 $(stat -c %s "$root/PACK/tsman.ui")"
[ "$(fetch "$url/PACK/missing.ui" "$work/missing")" = 404 ] || fail "a missing package is not a 404"
logged "GET /PACK/missing.ui 404 [0-9]+"

# Publishing again while the server runs: the new tree is served whole.
cp -r "$suite" "$work/suite"
printf 'changed while served\r\n' > "$work/suite/readme.txt"
"$nqpack" publish "$work/suite" "$root" --time 2025-06-01T08:00 >/dev/null
[ "$(fetch "$url/PACK/readme.ui" "$work/readme.ui")" = 200 ] || fail "PACK/readme.ui not served"
cmp -s "$work/readme.ui" "$root/PACK/readme.ui" || fail "the republished readme.ui is not the one served"
"$nqpack" unpack "$work/readme.ui" "$work/readme.txt" >/dev/null
[ "$(cat "$work/readme.txt")" = $'changed while served\r' ] || fail "the served package holds the old readme"

# Started by root, the master alone keeps root; the workers that read the tree
# and answer requests (the fetches above) do not.
if [ "$(id -u)" -eq 0 ]; then
  master=$(tr -dc '0-9' < "$state/nginx.pid")
  workers=$(ps -o user= --ppid "$master")
  [ -n "$workers" ] || fail "nginx $master has no workers"
  while read -r user; do
    [ "$user" = nobody ] || fail "an nginx worker runs as $user, not nobody"
  done <<<"$workers"
fi

# Paths that nginx.conf would not keep as one path: each is refused with the
# path and the character named; a refused state folder is never made, and a
# refused start for the running server's state leaves that server and its
# nginx.conf as they were.
conf_before=$(cat "$state/nginx.conf")
refused() {  # refused CHARACTER SHOWN_AS
  local c=$1 shown=$2 which bad out
  for which in state served; do
    if [ $which = state ]; then
      bad="$work/state${c}x"
      out=$("$server" start "$bad" "$root" 2>&1) && fail "state folder with $shown: started"
      [ ! -e "$bad" ] || fail "state folder with $shown: the folder was made"
    else
      bad="$work/root${c}x"
      mkdir -p "$bad"
      out=$("$server" start "$state" "$bad" 2>&1) && fail "served folder with $shown: started"
    fi
    [[ $out == *"the $which folder \"$bad\" holds $shown,"* ]] ||
      fail "$which folder with $shown: the error does not name the path and the character: $out"
    [ "$(cat "$state/nginx.conf")" = "$conf_before" ] || fail "$which folder with $shown: nginx.conf was rewritten"
    "$server" status "$state" >/dev/null || fail "$which folder with $shown: the running server was stopped"
  done
}
refused ';' '";"'
refused '}' '"}"'
refused '{' '"{"'
refused '$' '"$"'
refused '#' '"#"'
refused ' ' '" "'
refused '"' '"""'
refused "'" "\"'\""
# shellcheck disable=SC1003  # a lone backslash
refused '\' '"\"'
refused '*' '"*"'
refused $'\t' 'the byte 0x09'
refused $'\n' 'the byte 0x0A'
refused $'\xc3\xa9' 'the byte 0xC3'
[ "$(fetch "$url/PACK/tsman.ui" "$work/after.ui")" = 200 ] || fail "the server does not answer after the refused starts"

# stop ends exactly that nginx; the fixture's cleanup calls stop once more.
pid=$(cut -d' ' -f3 <<<"$("$server" status "$state")")
"$server" stop "$state" >/dev/null
[ ! -r "/proc/$pid/stat" ] || [ "$(cut -d' ' -f3 "/proc/$pid/stat")" = Z ] || fail "nginx $pid still runs after stop"
[ ! -e "$state/nginx.pid" ] || fail "the pid file is left"
if "$server" status "$state" >/dev/null; then fail "status says running after stop"; fi
[ "$(python3 -c "import socket,sys; s=socket.socket(); print(s.connect_ex(('127.0.0.1', int(sys.argv[1].rsplit(':',1)[1]))))" "$url")" != 0 ] ||
  fail "the port still answers after stop"
echo "update server: fetched, logged, republished while served, stopped"
