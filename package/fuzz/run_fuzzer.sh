#!/usr/bin/env bash
# Runs the package reader fuzzer for a bounded time through scripts/fuzz-run:
# from the seed packages kept in seeds/ and from packages that this build's
# nqpack makes now (so the seeds follow the format), each given twice: as it
# is (mode byte 0), and before scrambling (mode byte 1). Exits non-zero on any
# crash, leak or sanitizer report, or when an earlier run's finding is still
# in FINDINGS_DIR.
#
#   run_fuzzer.sh FUZZER NQPACK DATA_DIR WORK_DIR FINDINGS_DIR [SECONDS]
set -euo pipefail
fuzzer=$(realpath "$1") nqpack=$(realpath "$2") data=$(realpath "$3") work=$(realpath -m "$4")
findings=$(realpath -m "$5")
seconds=${6:-60}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The packages are made beside the work folder, which fuzz-run empties.
made=$work.seeds
rm -rf "$made"
mkdir -p "$made/inputs" "$made/seeds"
trap 'rm -rf "$made"' EXIT
cp "$data/sample.txt" "$data/random.bin" "$made/inputs/"
: >"$made/inputs/empty.txt"
printf 'x' >"$made/inputs/one.txt"
head -c 70000 /dev/zero >"$made/inputs/zeros.bin"
cd "$made/inputs"
for f in *; do
  "$nqpack" pack "$f" "$made/$f.ui" --time 2024-01-15T10:30 >/dev/null
done
rm -f nqc.tmp
python3 - "$made" <<'PY'
import glob, os, struct, sys
made = sys.argv[1]
for path in glob.glob(os.path.join(made, "*.ui")):
    data = open(path, "rb").read()
    total, checksum = struct.unpack("<II", data[-8:])
    body = bytearray(data[96:total])
    k, s = checksum >> 16, checksum & 0xFFFF
    for i in range(len(body) - 1):
        w = ((body[i] << 8) | body[i + 1]) ^ k
        body[i], body[i + 1] = w >> 8, w & 0xFF
        k = (k + s) & 0xFFFF
    name = os.path.basename(path)
    open(os.path.join(made, "seeds", name + ".raw"), "wb").write(b"\x00" + data)
    open(os.path.join(made, "seeds", name + ".plain"), "wb").write(b"\x01" + data[:96] + bytes(body))
PY
cd "$here"
bash "$here/../../scripts/fuzz-run" "$fuzzer" "$work" "$findings" "$seconds" "$here/seeds" "$made/seeds" \
  -- -timeout=10 -rss_limit_mb=2048 -max_len=8192
