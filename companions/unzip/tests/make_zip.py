#!/usr/bin/env python3
"""Writes a zip archive with Python's zipfile module, for the tests and the
fuzzer's seeds: an archiver that is not ours.

  make_zip.py OUT.zip [--comment-hex HEX] [--stream] [--zip64] ENTRY...

ENTRY is stored:NAMEHEX=SOURCE, deflated:NAMEHEX=SOURCE or folder:NAMEHEX, the
entry name given as the hex of its UTF-8 bytes (zipfile flags a non-ASCII name
as UTF-8). --stream writes to a stream that cannot seek, so every entry gets a
data descriptor; --zip64 forces the zip64 extra field on every file.
"""
import sys
import zipfile


class Unseekable:
    def __init__(self, raw):
        self.raw = raw

    def write(self, data):
        return self.raw.write(data)

    def flush(self):
        self.raw.flush()


def main(argv):
    out, args = argv[0], argv[1:]
    comment, stream, zip64, entries = b"", False, False, []
    while args:
        arg = args.pop(0)
        if arg == "--comment-hex":
            comment = bytes.fromhex(args.pop(0))
        elif arg == "--stream":
            stream = True
        elif arg == "--zip64":
            zip64 = True
        else:
            entries.append(arg)
    with open(out, "wb") as raw:
        target = Unseekable(raw) if stream else raw
        with zipfile.ZipFile(target, "w") as archive:
            for entry in entries:
                kind, rest = entry.split(":", 1)
                name_hex, _, source = rest.partition("=")
                name = bytes.fromhex(name_hex).decode("utf-8")
                info = zipfile.ZipInfo(name, date_time=(2024, 1, 15, 10, 30, 0))
                if kind == "folder":
                    info.external_attr = 0o40755 << 16 | 0x10
                    archive.writestr(info, b"")
                    continue
                info.compress_type = zipfile.ZIP_STORED if kind == "stored" else zipfile.ZIP_DEFLATED
                with open(source, "rb") as f:
                    data = f.read()
                with archive.open(info, "w", force_zip64=zip64) as w:
                    w.write(data)
            archive.comment = comment


if __name__ == "__main__":
    main(sys.argv[1:])
