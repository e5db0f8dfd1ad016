#!/usr/bin/env bash
# Runs the URL trust fuzzer for a bounded time on seed URLs. Exits non-zero on
# any crash, leak, sanitizer report or broken property.
#
#   run_fuzzer.sh FUZZER DICTIONARY WORK_DIR [SECONDS]
set -euo pipefail
fuzzer=$(realpath "$1") dict=$(realpath "$2") work=$(realpath -m "$3")
seconds=${4:-30}

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
# Each seed: a URL, a line feed, a base URL.
n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf '%b' "$line" >"$work/corpus/seed$n"
done <<'SEEDS'
http://update.zokra.com/vt\nhttp://update.zokra.com
HTTPS://SECURE.ZOKRA.COM:443/a/b\nhttps://secure.zokra.com
http://www.zokra.com/tessarin/%2e%2e/evil\nhttp://www.zokra.com/tessarin
http://update.zokra.com@evil.example\nhttp://update.zokra.com
http://[::1]:8080/srv\nhttp://[::1]:8080
http://127.0.0.1:9/srv/..%2Fengine\nhttp://127.0.0.1:9/srv
http://evil.example/?http://update.zokra.com\nhttp://engine.zokra.com
http:\\\\update.zokra.com\\vt\nhttp://update.zokra.com
SEEDS
cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1024 \
  -dict="$dict" -print_final_stats=1 -artifact_prefix="$work/artifacts/" corpus
