// The Ed25519 test vectors of RFC 8032 (section 7.1, TEST 1, 2, 3 and
// SHA(abc)): public key, message and signature in hex, each a good signature.
// Shared by the tests of every backend that verifies Ed25519, with the names
// their failure messages give verdicts.
#pragma once
#include <cctype>
#include <string>
#include <vector>

#include "signature_check.h"

namespace tess::tuf::testing {

struct Rfc8032Vector {
  const char* name;
  const char* public_key;
  const char* message;
  const char* signature;
};

inline constexpr Rfc8032Vector kRfc8032Vectors[] = {
    {"TEST 1 (empty message)", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"TEST 2 (one byte)", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"TEST 3 (two bytes)", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    {"TEST SHA(abc) (64 bytes)", "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17ad9bef1177331a704"},
};

inline const char* VerdictName(SignatureVerdict v) {
  switch (v) {
    case SignatureVerdict::kGood: return "good";
    case SignatureVerdict::kBad: return "bad";
    case SignatureVerdict::kBadKey: return "bad key";
    case SignatureVerdict::kUnsupported: return "unsupported";
  }
  return "?";
}

inline std::string BytesOfHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Each vector as it stands, and changed so that it must fail: a bit of the
// message, of R or of S flipped; S + L, the same signature spelt with S not
// below the group order L (RFC 8032 5.1.7 refuses it); another vector's key;
// a signature one byte short or long; the key not 64 hex digits. The key as
// the metadata writes it (hex), message and signature as raw bytes.
struct Ed25519Case {
  std::string name;
  std::string public_key;
  std::string message;
  std::string signature;
  SignatureVerdict want;
};
inline std::vector<Ed25519Case> Rfc8032Cases() {
  // L = 2^252 + 27742317777372353535851937790883648493, little-endian.
  const std::string order = BytesOfHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  std::vector<Ed25519Case> cases;
  for (std::size_t i = 0; i < std::size(kRfc8032Vectors); ++i) {
    const Rfc8032Vector& v = kRfc8032Vectors[i];
    const std::string name = v.name;
    const std::string message = BytesOfHex(v.message);
    const std::string signature = BytesOfHex(v.signature);
    const std::string key = v.public_key;
    auto flip = [](std::string s, std::size_t at) {
      s[at] = static_cast<char>(s[at] ^ 0x01);
      return s;
    };
    std::string s_plus_order = signature;
    unsigned carry = 0;
    for (std::size_t b = 0; b < 32; ++b) {
      const unsigned sum = static_cast<unsigned char>(s_plus_order[32 + b]) + static_cast<unsigned char>(order[b]) + carry;
      s_plus_order[32 + b] = static_cast<char>(sum & 0xff);
      carry = sum >> 8;
    }
    std::string upper_key = key;
    for (char& c : upper_key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* other_key = kRfc8032Vectors[(i + 1) % std::size(kRfc8032Vectors)].public_key;
    cases.push_back({name, key, message, signature, SignatureVerdict::kGood});
    cases.push_back({name + ", key in upper-case hex", upper_key, message, signature, SignatureVerdict::kGood});
    cases.push_back({name + ", message with a byte more", key, message + "x", signature, SignatureVerdict::kBad});
    if (!message.empty())
      cases.push_back({name + ", message bit flipped", key, flip(message, 0), signature, SignatureVerdict::kBad});
    cases.push_back({name + ", R bit flipped", key, message, flip(signature, 3), SignatureVerdict::kBad});
    cases.push_back({name + ", S bit flipped", key, message, flip(signature, 40), SignatureVerdict::kBad});
    cases.push_back({name + ", S + L", key, message, s_plus_order, SignatureVerdict::kBad});
    cases.push_back({name + ", another vector's key", other_key, message, signature, SignatureVerdict::kBad});
    cases.push_back({name + ", signature one byte short", key, message, signature.substr(1), SignatureVerdict::kBad});
    cases.push_back({name + ", signature one byte long", key, message, signature + '\0', SignatureVerdict::kBad});
    cases.push_back({name + ", key of 62 hex digits", key.substr(2), message, signature, SignatureVerdict::kBadKey});
    cases.push_back({name + ", key with a non-hex digit", "g" + key.substr(1), message, signature,
                     SignatureVerdict::kBadKey});
  }
  return cases;
}

}  // namespace tess::tuf::testing
