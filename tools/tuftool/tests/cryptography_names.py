"""Newer names of two cryptography type aliases, for securesystemslib 1.4.

cryptography 40 renamed PRIVATE_KEY_TYPES and PUBLIC_KEY_TYPES (in
cryptography.hazmat.primitives.asymmetric.types) to PrivateKeyTypes and
PublicKeyTypes; securesystemslib imports the new names, and Debian 12 ships
cryptography 38. Loaded as a pytest plugin ahead of the conformance suite,
this adds the new names where they are missing and changes nothing else.
"""

from cryptography.hazmat.primitives.asymmetric import types

if not hasattr(types, "PrivateKeyTypes"):
    types.PrivateKeyTypes = types.PRIVATE_KEY_TYPES
if not hasattr(types, "PublicKeyTypes"):
    types.PublicKeyTypes = types.PUBLIC_KEY_TYPES
