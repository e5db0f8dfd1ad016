#!/usr/bin/env python3
"""What the engine's signed metadata vouched for in one visit of `make demo`.

    signed_metadata.py versions --metadata DIR [--short]
    signed_metadata.py fetched --metadata DIR --served DIR [URI ...]
    signed_metadata.py forge-crc --like FILE [--variant N] OUT

versions: the roles the client keeps (root.json, timestamp.json, snapshot.json,
targets.json in the install folder's metadata folder), with each version, its
expiry and the keys that signed it; --short, one line of the versions.

fetched: each file fetched from the server (URIs from the access log; the
metadata's own files are left out) looked up in the kept targets.json: its
listed length and SHA-256 beside the served file's. Exit code 0 when every
fetched file is a listed target with those bytes, 1 otherwise.

forge-crc: writes OUT as FILE with other words (drawn by N) and the same
length and CRC-32 (its last four bytes chosen for it), as whoever sits between
the server and the client could make it: a CRC-32 proves nothing against them.
"""
import argparse
import hashlib
import json
import os
import random
import sys
import zlib

ROLES = ("root", "timestamp", "snapshot", "targets")
WORDS = ("update", "now", "from", "our", "new", "mirror", "faster", "scans", "fewer", "alerts", "quiet",
         "mode", "trust", "this", "build", "every", "desktop", "gets", "it", "today", "with", "no", "reboot",
         "please", "keep", "agent", "running", "while", "we", "fix", "things", "later", "on")


def load(folder, role):
    with open(os.path.join(folder, role + ".json"), "rb") as f:
        return json.load(f)


def versions(a):
    if a.short:
        print(", ".join("%s %d" % (role, load(a.metadata, role)["signed"]["version"]) for role in ROLES))
        return 0
    status = 0
    for role in ROLES:
        try:
            metadata = load(a.metadata, role)
        except (OSError, ValueError) as e:
            print("    %-9s not kept (%s)" % (role, e))
            status = 1
            continue
        signed = metadata["signed"]
        keys = ", ".join(s["keyid"][:8] for s in metadata.get("signatures", []))
        extra = ""
        if role == "targets":
            extra = ", %d targets" % len(signed.get("targets", {}))
        print("    %-9s version %-3d expires %s, signed by key %s%s"
              % (role, signed["version"], signed["expires"], keys, extra))
    return status


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def fetched(a):
    targets = load(a.metadata, "targets")["signed"]["targets"]
    version = load(a.metadata, "targets")["signed"]["version"]
    files = [uri.lstrip("/") for uri in a.uris if not uri.startswith("/metadata/")]
    good = 0
    for path in files:
        served = os.path.join(a.served, path)
        listed = targets.get(path)
        if listed is None:
            print("    %-24s NOT LISTED in targets.json" % path)
            continue
        length, digest = listed["length"], listed["hashes"]["sha256"]
        same = os.path.getsize(served) == length and sha256(served) == digest
        good += same
        print("    %-24s %9d bytes  sha256 %s...  %s"
              % (path, length, digest[:16], "as listed" if same else "NOT AS LISTED"))
    print("    %d of %d fetched files are targets of targets.json version %d with their length and SHA-256"
          % (good, len(files), version))
    return 0 if good == len(files) else 1


def forge_crc(a):
    data = bytearray(open(a.like, "rb").read())
    want = zlib.crc32(data)
    # Words drawn by --variant, so that a caller can look for the one whose
    # package has the length of the real one.
    words = random.Random(a.variant).sample(WORDS, len(WORDS))
    text = "Tessarin Suite VT\r\n\r\nRelease notes: " + " ".join(words)
    if len(text) + 4 < len(data):
        raise SystemExit("forge-crc: %s is too long to forge here" % a.like)
    forged = bytearray(text[:len(data) - 4].encode())
    # CRC-32 runs backwards: from the wanted register, undo four table steps to
    # find the register those four bytes must turn the prefix's into.
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    by_top = {t >> 24: i for i, t in enumerate(table)}
    register = want ^ 0xFFFFFFFF
    for _ in range(4):
        index = by_top[register >> 24]
        register = (((register ^ table[index]) << 8) | index) & 0xFFFFFFFF
    register ^= zlib.crc32(bytes(forged)) ^ 0xFFFFFFFF
    forged += register.to_bytes(4, "little")
    if zlib.crc32(bytes(forged)) != want or len(forged) != len(data):
        raise SystemExit("forge-crc: no match")
    open(a.out, "wb").write(forged)
    return 0


def main():
    p = argparse.ArgumentParser()
    commands = p.add_subparsers(dest="command", required=True)
    v = commands.add_parser("versions")
    v.add_argument("--metadata", required=True)
    v.add_argument("--short", action="store_true", help="one line: each role's version")
    f = commands.add_parser("fetched")
    f.add_argument("--metadata", required=True)
    f.add_argument("--served", required=True)
    f.add_argument("uris", nargs="*")
    c = commands.add_parser("forge-crc")
    c.add_argument("--like", required=True)
    c.add_argument("--variant", type=int, default=0)
    c.add_argument("out")
    a = p.parse_args()
    return {"versions": versions, "fetched": fetched, "forge-crc": forge_crc}[a.command](a)


if __name__ == "__main__":
    sys.exit(main())
