#!/usr/bin/env bash
# A published tree served by scripts/update-server (started and stopped by the
# ctest fixture update_server): the manifest is fetched over HTTP byte for
# byte, the access log shows each request, a publish while the server runs is
# served whole, and `stop` ends exactly that nginx.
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

# stop ends exactly that nginx; the fixture's cleanup calls stop once more.
pid=$(cut -d' ' -f3 <<<"$("$server" status "$state")")
"$server" stop "$state" >/dev/null
[ ! -r "/proc/$pid/stat" ] || [ "$(cut -d' ' -f3 "/proc/$pid/stat")" = Z ] || fail "nginx $pid still runs after stop"
[ ! -e "$state/nginx.pid" ] || fail "the pid file is left"
if "$server" status "$state" >/dev/null; then fail "status says running after stop"; fi
[ "$(python3 -c "import socket,sys; s=socket.socket(); print(s.connect_ex(('127.0.0.1', int(sys.argv[1].rsplit(':',1)[1]))))" "$url")" != 0 ] ||
  fail "the port still answers after stop"
echo "update server: fetched, logged, republished while served, stopped"
