#!/usr/bin/env bash
# Runs the archive reader fuzzer for a bounded time on seed archives that
# Python's zipfile makes. Exits non-zero on any crash, leak, broken rule or
# sanitizer report.
#
#   run_fuzzer.sh FUZZER MAKE_ZIP WORK_DIR [SECONDS]
set -euo pipefail
fuzzer=$(realpath "$1") make_zip=$(realpath "$2") work=$(realpath -m "$3")
seconds=${4:-30}

rm -rf "$work"
mkdir -p "$work/corpus" "$work/inputs" "$work/artifacts"
cd "$work/inputs"
printf 'hello' >hello.txt
: >empty.txt
python3 -c 'import random, sys; random.seed(7); sys.stdout.buffer.write(bytes(random.getrandbits(8) for _ in range(3000)))' >random.bin
python3 -c 'import sys; sys.stdout.write("skin line\n" * 2000)' >lines.txt
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
seed() {  # seed NAME [make_zip arguments...]
  local name=$1
  shift
  python3 "$make_zip" "$work/corpus/$name.zip" "$@"
}
seed stored "stored:$(hex a.txt)=hello.txt" "stored:$(hex sub/b.bin)=random.bin"
seed deflated "deflated:$(hex big.txt)=lines.txt" "deflated:$(hex none)=empty.txt"
seed folders --comment-hex "$(hex 'skin archive')" "folder:$(hex skin/)" "folder:$(hex skin/img/)" \
  "deflated:$(hex skin/img/back.bmp)=random.bin" "stored:$(hex skin/readme.txt)=hello.txt"
seed descriptors --stream "deflated:$(hex one.txt)=lines.txt" "stored:$(hex two.txt)=hello.txt"
seed utf8 "deflated:$(hex 'café/naïve.txt')=hello.txt"
seed hostile "stored:$(hex ../escape.txt)=hello.txt" "deflated:$(hex 'C:/x.txt')=hello.txt"
seed zip64 --zip64 "deflated:$(hex a.txt)=hello.txt"
cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" corpus
