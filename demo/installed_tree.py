#!/usr/bin/env python3
"""The installed tree of `make demo` beside the published suite.

    installed_tree.py --manifest tsman.cfg --suite SUITE --install DIR
                      --system DIR --windows DIR --skin DIR
                      [--engine-config tsprod.cfg] [--not-here TARGET ...] [--brief]

Prints one row per manifest line (and per engine file when --engine-config is
given): where the file lands on the client, the CRC-32 the manifest lists and
the CRC-32 of the installed file; then one row per file of the skin archive,
unpacked into the install folder. --not-here names the targets that this
client's settings do not select (they must be absent). Exit code 0 when every
installed file is byte for byte the suite's file and nothing unselected was
installed, 1 otherwise. --brief prints one summary line and the rows that
are not as they should be.
"""
import argparse
import os
import sys
import zlib

# Where the client puts a file of a manifest line: destination types name the
# folder, and five categories give the file a fixed name there.
FOLDERS = {"1": "install", "2": "windows", "4": "system"}
FIXED_NAMES = {
    "Language": "tsmsg.txt",
    "Bulletin": "tsadvis.ini",
    "DefaultAllow": "tspermit.lst",
    "PolicyIP": "tshosts.lst",
    "PolicyPort": "tsgates.lst",
}
WINDOWS_NAMES = {"install": "", "system": "%SystemRoot%\\system32\\", "windows": "%SystemRoot%\\"}


def crc_text(path):
    crc = 0
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            crc = zlib.crc32(block, crc)
    return "%08X" % (crc & 0xFFFFFFFF)


def section_lines(path, section):
    """The key=value lines of one [section] of an INI-style file."""
    lines, inside = [], False
    with open(path, "r", encoding="latin-1") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("["):
                inside = line.lower() == "[%s]" % section.lower()
            elif inside and "=" in line and not line.startswith(";"):
                lines.append(line)
    return lines


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def main():
    p = argparse.ArgumentParser()
    for name in ("manifest", "suite", "install", "system", "windows", "skin"):
        p.add_argument("--" + name, required=True)
    p.add_argument("--engine-config")
    p.add_argument("--not-here", nargs="*", default=[])
    p.add_argument("--brief", action="store_true", help="one summary line, and the rows that differ")
    a = p.parse_args()
    folders = {"install": a.install, "system": a.system, "windows": a.windows}

    rows = []  # (shown name, what it is, listed CRC, source path, installed path, expected present)
    for line in section_lines(a.manifest, "FILE"):
        package, rest = line.split("=", 1)
        target, crc, dest, value, category = rest.split(",")[:5]
        folder = FOLDERS.get(dest, "install")
        name = FIXED_NAMES.get(category, target)
        what = "%s (%s %s)" % (target, category, value) if category in FIXED_NAMES else "category " + category
        rows.append((WINDOWS_NAMES[folder] + name, what, crc, os.path.join(a.suite, target),
                     os.path.join(folders[folder], name), target not in a.not_here))
    if a.engine_config:
        for line in section_lines(a.engine_config, "ENGINE"):
            package, rest = line.split("=", 1)
            target, crc = rest.split(",")[:2]
            rows.append((target, "engine file", crc, os.path.join(a.suite, target),
                         os.path.join(a.install, target), True))

    equal = True
    shown_rows = []

    def row(text, same):
        shown_rows.append((text, same))

    row("    %-36s %-31s %-9s %-9s" % ("installed file", "from", "manifest", "installed"), True)
    for shown, what, crc, source, installed, wanted in rows:
        if not wanted:
            present = os.path.exists(installed) and same_bytes(installed, source)
            verdict = "INSTALLED, BUT NOT SELECTED" if present else "not selected on this client"
            equal = equal and not present
            row("    %-36s %-31s %-9s %-9s %s" % (os.path.basename(source), what, crc, "-", verdict), not present)
            continue
        if not os.path.isfile(installed):
            row("    %-36s %-31s %-9s %-9s MISSING" % (shown, what, crc, "-"), False)
            equal = False
            continue
        got = crc_text(installed)
        ok = got == crc and same_bytes(installed, source)
        equal = equal and ok
        row("    %-36s %-31s %-9s %-9s %s" % (shown, what, crc, got, "same" if ok else "DIFFERENT"), ok)

    for folder, _, files in sorted(os.walk(a.skin)):
        for file_name in sorted(files):
            source = os.path.join(folder, file_name)
            relative = os.path.relpath(source, a.skin)
            installed = os.path.join(a.install, relative)
            shown = relative.replace("/", "\\")
            if not os.path.isfile(installed):
                row("    %-36s %-31s %-9s %-9s MISSING" % (shown, "skin.zip", crc_text(source), "-"), False)
                equal = False
                continue
            want, got = crc_text(source), crc_text(installed)
            ok = want == got and same_bytes(installed, source)
            equal = equal and ok
            row("    %-36s %-31s %-9s %-9s %s" % (shown, "skin.zip", want, got, "same" if ok else "DIFFERENT"), ok)

    if a.brief:
        installed = sum(1 for text, _ in shown_rows[1:] if text.endswith("same"))
        print("    %d installed files, each with the CRC-32 the manifest lists%s"
              % (installed, "" if equal else "; these are not:"))
        shown_rows = [r for r in shown_rows[1:] if not r[1]]
    for text, _ in shown_rows:
        print(text)
    return 0 if equal else 1


if __name__ == "__main__":
    sys.exit(main())
