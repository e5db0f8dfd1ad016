#!/usr/bin/env bash
# Runs the package reader fuzzer for a bounded time on seed packages made by
# nqpack. Exits non-zero on any crash, leak or sanitizer report.
#
#   run_fuzzer.sh FUZZER NQPACK DATA_DIR WORK_DIR [SECONDS]
set -euo pipefail
fuzzer=$(realpath "$1") nqpack=$(realpath "$2") data=$(realpath "$3") work=$(realpath -m "$4")
seconds=${5:-60}

rm -rf "$work"
mkdir -p "$work/corpus" "$work/inputs" "$work/artifacts"
cp "$data/sample.txt" "$data/random.bin" "$work/inputs/"
: >"$work/inputs/empty.txt"
printf 'x' >"$work/inputs/one.txt"
head -c 70000 /dev/zero >"$work/inputs/zeros.bin"
cd "$work/inputs"
for f in *; do
  "$nqpack" pack "$f" "$work/$f.ui" --time 2024-01-15T10:30 >/dev/null
done
rm -f nqc.tmp
# Each package twice: as it is (mode byte 0), and before scrambling (mode byte 1).
python3 - "$work" <<'PY'
import glob, os, struct, sys
work = sys.argv[1]
for path in glob.glob(os.path.join(work, "*.ui")):
    data = open(path, "rb").read()
    total, checksum = struct.unpack("<II", data[-8:])
    body = bytearray(data[96:total])
    k, s = checksum >> 16, checksum & 0xFFFF
    for i in range(len(body) - 1):
        w = ((body[i] << 8) | body[i + 1]) ^ k
        body[i], body[i + 1] = w >> 8, w & 0xFF
        k = (k + s) & 0xFFFF
    name = os.path.basename(path)
    open(os.path.join(work, "corpus", name + ".raw"), "wb").write(b"\x00" + data)
    open(os.path.join(work, "corpus", name + ".plain"), "wb").write(b"\x01" + data[:96] + bytes(body))
PY
cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" corpus
