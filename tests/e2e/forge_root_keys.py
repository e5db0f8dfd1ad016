#!/usr/bin/env python3
"""A new root whose keys an attacker (or a careless publisher) listed so that
one key may be counted twice or a weak key may count at all, for the
end-to-end refusals. KEY is an ed25519 key pair that nqpack keygen made
(KEY.key, KEY.pub.json), the only key of (VERSION-1).root.json.

  forge_root_keys.py METADATA_DIR VERSION KEY same-key-twice
      VERSION.root.json whose root role lists KEY twice, its hex digits in
      lower and in upper case (each under its own key id), with a threshold
      of 2; KEY signs under both ids.
  forge_root_keys.py METADATA_DIR VERSION KEY rsa-1024
      VERSION.root.json whose root role's only key is a new 1024-bit RSA key
      (rsassa-pss-sha256); KEY and the RSA key sign.
"""
import hashlib
import json
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa


def canonical(value):
    """The signed bytes: members sorted, no whitespace, only '"' and '\\' escaped."""
    if isinstance(value, dict):
        members = sorted(value.items(), key=lambda item: item[0].encode())
        return b"{" + b",".join(canonical(k) + b":" + canonical(v) for k, v in members) + b"}"
    if isinstance(value, list):
        return b"[" + b",".join(canonical(v) for v in value) + b"]"
    if isinstance(value, str):
        return b'"' + value.replace("\\", "\\\\").replace('"', '\\"').encode() + b'"'
    if isinstance(value, bool) or value is None:
        return json.dumps(value).encode()
    if isinstance(value, int):
        return str(value).encode()
    raise ValueError("no canonical form for %r" % (value,))


def key_id(key):
    return hashlib.sha256(canonical(key)).hexdigest()


def main():
    directory, version, key, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    with open("%s/%d.root.json" % (directory, version - 1)) as file:
        signed = json.load(file)["signed"]
    with open(key + ".pub.json") as file:
        listed = json.load(file)
    with open(key + ".key", "rb") as file:
        private = serialization.load_pem_private_key(file.read(), password=None)
    signed["version"] = version
    signers = [(listed["keyid"], private.sign)]
    if kind == "same-key-twice":
        upper = json.loads(json.dumps(listed["key"]))
        upper["keyval"]["public"] = upper["keyval"]["public"].upper()
        upper_id = key_id(upper)
        signed["keys"][upper_id] = upper
        signed["roles"]["root"] = {"keyids": [listed["keyid"], upper_id], "threshold": 2}
        signers.append((upper_id, private.sign))
    elif kind == "rsa-1024":
        weak = rsa.generate_private_key(public_exponent=65537, key_size=1024)
        pem = weak.public_key().public_bytes(serialization.Encoding.PEM,
                                             serialization.PublicFormat.SubjectPublicKeyInfo).decode()
        weak_key = {"keytype": "rsa", "scheme": "rsassa-pss-sha256", "keyval": {"public": pem}}
        weak_id = key_id(weak_key)
        signed["keys"][weak_id] = weak_key
        signed["roles"]["root"] = {"keyids": [weak_id], "threshold": 1}
        pss = padding.PSS(mgf=padding.MGF1(hashes.SHA256()), salt_length=32)
        signers.append((weak_id, lambda data: weak.sign(data, pss, hashes.SHA256())))
    else:
        raise SystemExit("unknown kind " + kind)
    message = canonical(signed)
    signatures = [{"keyid": keyid, "sig": sign(message).hex()} for keyid, sign in signers]
    with open("%s/%d.root.json" % (directory, version), "w") as file:
        json.dump({"signed": signed, "signatures": signatures}, file)


if __name__ == "__main__":
    sys.exit(main())
