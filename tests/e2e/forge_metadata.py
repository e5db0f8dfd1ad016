#!/usr/bin/env python3
"""Metadata as an attacker (or a careless publisher) would write it, for the
end-to-end refusals: files of a published tree's metadata/ re-signed with any
ECDSA key pair that nqpack keygen made (KEY.key, KEY.pub.json), whatever the
root says.

  forge_metadata.py sign FILE [--bump] [--expires TIME] [--key KEY]...
      FILE's signed part, its version raised by one with --bump and its expiry
      set with --expires, signed by each KEY (no KEY: no signature at all).
  forge_metadata.py chain METADATA_DIR --key KEY...
      snapshot.json made to name the current targets.json, and timestamp.json
      the new snapshot.json, each one version up, signed by the KEYs: what a
      holder of the snapshot and timestamp keys serves beside a new
      targets.json.
  forge_metadata.py root METADATA_DIR VERSION --new-key KEY [--key KEY]...
      VERSION.root.json made from (VERSION-1).root.json with every role's one
      key replaced by NEW-KEY, signed by the KEYs only.
"""
import argparse
import hashlib
import json
import subprocess
import sys


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode()


def public_key(key):
    with open(key + ".pub.json") as file:
        return json.load(file)


def signature(key, signed):
    der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key + ".key"], input=canonical(signed),
                         capture_output=True, check=True).stdout
    return {"keyid": public_key(key)["keyid"], "sig": der.hex()}


def read(path):
    with open(path) as file:
        return json.load(file)


def write(path, signed, keys):
    with open(path, "w") as file:
        json.dump({"signed": signed, "signatures": [signature(key, signed) for key in keys]}, file)


def describe(path, version):
    with open(path, "rb") as file:
        data = file.read()
    return {"version": version, "length": len(data), "hashes": {"sha256": hashlib.sha256(data).hexdigest()}}


def sign(args):
    signed = read(args.file)["signed"]
    if args.bump:
        signed["version"] += 1
    if args.expires:
        signed["expires"] = args.expires
    write(args.file, signed, args.key)


def chain(args):
    directory = args.metadata_dir
    targets = read(directory + "/targets.json")["signed"]
    snapshot = read(directory + "/snapshot.json")["signed"]
    snapshot["version"] += 1
    snapshot["meta"]["targets.json"] = describe(directory + "/targets.json", targets["version"])
    write(directory + "/snapshot.json", snapshot, args.key)
    timestamp = read(directory + "/timestamp.json")["signed"]
    timestamp["version"] += 1
    timestamp["meta"]["snapshot.json"] = describe(directory + "/snapshot.json", snapshot["version"])
    write(directory + "/timestamp.json", timestamp, args.key)


def root(args):
    directory = args.metadata_dir
    signed = read("%s/%d.root.json" % (directory, args.version - 1))["signed"]
    signed["version"] = args.version
    new = public_key(args.new_key)
    signed["keys"] = {new["keyid"]: new["key"]}
    for role in signed["roles"].values():
        role["keyids"] = [new["keyid"]]
        role["threshold"] = 1
    write("%s/%d.root.json" % (directory, args.version), signed, args.key)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    command = commands.add_parser("sign")
    command.add_argument("file")
    command.add_argument("--bump", action="store_true")
    command.add_argument("--expires")
    command.add_argument("--key", action="append", default=[])
    command.set_defaults(run=sign)
    command = commands.add_parser("chain")
    command.add_argument("metadata_dir")
    command.add_argument("--key", action="append", required=True)
    command.set_defaults(run=chain)
    command = commands.add_parser("root")
    command.add_argument("metadata_dir")
    command.add_argument("version", type=int)
    command.add_argument("--new-key", required=True)
    command.add_argument("--key", action="append", default=[])
    command.set_defaults(run=root)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    sys.exit(main())
