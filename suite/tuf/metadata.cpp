/*
 * Parses the four kinds of signed metadata (root, timestamp, snapshot, targets) from JSON bytes
 * into structs, or returns false with a reason such as "signed.version is not a positive integer".
 * ReadCommon does the part they share: it reads the signatures envelope, takes the canonical bytes
 * of "signed" that signatures are checked over, and checks _type, spec_version, version and
 * expires. Each Read* then reads its own members through a FieldReader, which writes each fault
 * into the caller's reason string; every read stops at the first fault. The typed result is
 * assigned only on full success, though the envelope is already written once the common part
 * passes. Also here: UTC time text to and from seconds, hex, and key IDs.
 */
#include "metadata.h"

#include <cstdio>
#include <set>

namespace tess::tuf {

using Json = nlohmann::json;

namespace {

// JSON integers come as signed or unsigned; only negative signed values are refused. Floating
// numbers such as 3.0 are not integers to nlohmann and are refused too.
bool IsCount(const Json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0); }

// Only called after IsCount, so the signed branch sees a value of zero or more and the cast keeps
// it.
std::uint64_t CountOf(const Json& v) {
  return v.is_number_unsigned() ? v.get<std::uint64_t>() : static_cast<std::uint64_t>(v.get<std::int64_t>());
}

// Reads the members of one metadata file, keeping the first fault it finds
// as the reason, with the field's path ("signed.meta.snapshot.json.version").
class FieldReader {
 public:
  // Holds a reference to the caller's reason, so the reader must not outlive that string.
  explicit FieldReader(std::string& reason) : reason_(reason) {}

  // Always false, so callers write "return Fail(...)"; each call overwrites the reason, and the
  // first fault survives only because every caller stops on it.
  bool Fail(const std::string& where, const std::string& fault) {
    reason_ = where + " " + fault;
    return false;
  }

  // With required false an absent member returns nullptr and leaves the reason alone; callers use
  // this to probe optional members before reading them.
  const Json* Member(const Json& object, const std::string& where, const char* name, bool required = true) {
    auto it = object.find(name);
    if (it == object.end()) {
      if (required) Fail(where + "." + name, "is missing");
      return nullptr;
    }
    return &*it;
  }

  bool Object(const Json& object, const std::string& where, const char* name, const Json*& out) {
    out = Member(object, where, name);
    if (!out) return false;
    if (!out->is_object()) return Fail(where + "." + name, "is not an object");
    return true;
  }

  bool String(const Json& object, const std::string& where, const char* name, std::string& out) {
    const Json* v = Member(object, where, name);
    if (!v) return false;
    if (!v->is_string()) return Fail(where + "." + name, "is not a string");
    out = v->get<std::string>();
    return true;
  }

  // positive picks the rule: version and threshold must be at least 1, while a length may be 0.
  bool Count(const Json& object, const std::string& where, const char* name, std::uint64_t& out,
             bool positive) {
    const Json* v = Member(object, where, name);
    if (!v) return false;
    if (!IsCount(*v) || (positive && CountOf(*v) == 0)) {
      return Fail(where + "." + name, positive ? "is not a positive integer" : "is not a non-negative integer");
    }
    out = CountOf(*v);
    return true;
  }

  bool Bool(const Json& object, const std::string& where, const char* name, bool& out) {
    const Json* v = Member(object, where, name);
    if (!v) return false;
    if (!v->is_boolean()) return Fail(where + "." + name, "is not true or false");
    out = v->get<bool>();
    return true;
  }

  // The vector is cleared first so a reused one keeps no old entries; an empty array is accepted,
  // a repeated entry is not.
  bool StringList(const Json& object, const std::string& where, const char* name, std::vector<std::string>& out) {
    const Json* v = Member(object, where, name);
    if (!v) return false;
    if (!v->is_array()) return Fail(where + "." + name, "is not an array");
    std::set<std::string> seen;
    out.clear();
    for (const auto& item : *v) {
      if (!item.is_string()) return Fail(where + "." + name, "holds an entry that is not a string");
      if (!seen.insert(item.get<std::string>()).second) {
        return Fail(where + "." + name, "lists \"" + item.get<std::string>() + "\" twice");
      }
      out.push_back(item.get<std::string>());
    }
    return true;
  }

  // Absent and not required returns true with out untouched. Present means a non-empty object
  // whose every value is even-length hex of at least one byte; each is stored re-encoded in lower
  // case. A fault midway leaves the earlier entries in out.
  bool Hashes(const Json& object, const std::string& where, std::map<std::string, std::string>& out,
              bool required) {
    const Json* v = Member(object, where, "hashes", required);
    if (!v) return !required;
    const std::string at = where + ".hashes";
    if (!v->is_object()) return Fail(at, "is not an object");
    if (v->empty()) return Fail(at, "is empty");
    for (const auto& [algorithm, digest] : v->items()) {
      if (!digest.is_string()) return Fail(at + "." + algorithm, "is not a string");
      auto bytes = FromHex(digest.get<std::string>());
      if (!bytes || bytes->empty()) return Fail(at + "." + algorithm, "is not hex digits");
      out[algorithm] = ToHex(*bytes);
    }
    return true;
  }

  // The threshold is only checked to be at least 1 here, not against how many keyids are listed.
  bool RoleKeysOf(const Json& object, const std::string& where, RoleKeys& out) {
    if (!StringList(object, where, "keyids", out.keyids)) return false;
    return Count(object, where, "threshold", out.threshold, /*positive=*/true);
  }

  // Each key ID from the JSON is kept even when it is not the SHA-256 of the key's canonical form;
  // id_matches records that. The computed ID is lower-case hex, so an upper-case ID in the
  // metadata never matches.
  bool Keys(const Json& object, const std::string& where, const SignatureCheck& crypto,
            std::map<std::string, PublicKey>& out) {
    const Json* keys = nullptr;
    if (!Object(object, where, "keys", keys)) return false;
    for (const auto& [keyid, key] : keys->items()) {
      const std::string at = where + ".keys." + keyid;
      if (!key.is_object()) return Fail(at, "is not an object");
      PublicKey parsed;
      const Json* value = nullptr;
      if (!String(key, at, "keytype", parsed.keytype) || !String(key, at, "scheme", parsed.scheme) ||
          !Object(key, at, "keyval", value) || !String(*value, at + ".keyval", "public", parsed.public_value)) {
        return false;
      }
      auto computed = ComputeKeyId(key, crypto);
      if (!computed) return Fail(at, "has no canonical form");
      parsed.id_matches = *computed == keyid;
      out[keyid] = std::move(parsed);
    }
    return true;
  }

  bool MetaFileOf(const Json& entry, const std::string& where, MetaFile& out) {
    if (!entry.is_object()) return Fail(where, "is not an object");
    if (!Count(entry, where, "version", out.version, /*positive=*/true)) return false;
    // Probed first because Count would report an absent length as missing; out.length is set only
    // when the member is present.
    if (Member(entry, where, "length", /*required=*/false)) {
      std::uint64_t length = 0;
      if (!Count(entry, where, "length", length, /*positive=*/false)) return false;
      out.length = length;
    }
    return Hashes(entry, where, out.hashes, /*required=*/false);
  }

 private:
  std::string& reason_;
};

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "1.0", "1.0.31": major version 1 only.
bool SpecVersionSupported(const std::string& version) {
  // Splits on dots: "1.0" gives two parts and "1.0.31" three. "1" alone, "1..0" (an empty part)
  // and "01.0" (a first part other than "1") are all refused.
  std::vector<std::string_view> parts;
  std::string_view rest = version;
  for (;;) {
    auto dot = rest.find('.');
    parts.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  for (auto part : parts) {
    if (!IsDigits(part)) return false;
  }
  return parts[0] == "1";
}

// The envelope and the members every kind of metadata shares; `signed_out`
// points into `document`.
bool ReadCommon(std::string_view bytes, const char* type, Json& document, const Json*& signed_out,
                Envelope& envelope, Common& common, std::string& reason) {
  if (!ReadJson(bytes, document, reason)) return false;
  FieldReader read(reason);
  if (!document.is_object()) return read.Fail("the file", "is not a JSON object");
  const Json* signatures = read.Member(document, "", "signatures");
  // Member has already written ".signatures is missing" from the empty path; this rewrites the
  // reason without the leading dot.
  if (!signatures) return read.Fail("signatures", "is missing");
  if (!signatures->is_array()) return read.Fail("signatures", "is not an array");
  Envelope parsed;
  for (const auto& entry : *signatures) {
    if (!entry.is_object()) return read.Fail("signatures", "holds an entry that is not an object");
    Signature signature;
    std::string hex;
    if (!read.String(entry, "signatures[]", "keyid", signature.keyid) ||
        !read.String(entry, "signatures[]", "sig", hex)) {
      return false;
    }
    auto decoded = FromHex(hex);
    if (!decoded) return read.Fail("signatures[].sig", "is not hex digits");
    signature.bytes = std::move(*decoded);
    parsed.signatures.push_back(std::move(signature));
  }
  // Checked with contains because operator[] on the non-const document would insert a null
  // "signed" member when it is absent.
  const Json* signed_part = document.contains("signed") ? &document["signed"] : nullptr;
  if (!signed_part) return read.Fail("signed", "is missing");
  if (!signed_part->is_object()) return read.Fail("signed", "is not an object");
  // These canonical bytes are what the signatures are verified over; a failure keeps
  // CanonicalJson's reason with "signed " in front.
  if (!CanonicalJson(*signed_part, parsed.signed_bytes, reason)) {
    reason = "signed " + reason;
    return false;
  }
  if (!read.String(*signed_part, "signed", "_type", parsed.type)) return false;
  // The comparison is exact and case-sensitive.
  if (parsed.type != type) {
    return read.Fail("signed._type", "is \"" + parsed.type + "\", not \"" + type + "\"");
  }
  Common c;
  if (!read.String(*signed_part, "signed", "spec_version", c.spec_version)) return false;
  if (!SpecVersionSupported(c.spec_version)) {
    return read.Fail("signed.spec_version", "\"" + c.spec_version + "\" is not a supported version (1.x)");
  }
  if (!read.Count(*signed_part, "signed", "version", c.version, /*positive=*/true)) return false;
  std::string expires;
  if (!read.String(*signed_part, "signed", "expires", expires)) return false;
  auto when = ParseUtcTime(expires);
  if (!when) return read.Fail("signed.expires", "\"" + expires + "\" is not a time as YYYY-MM-DDTHH:MM:SSZ");
  c.expires = *when;
  // signed_out points into document, so the caller's document must outlive every use of it.
  envelope = std::move(parsed);
  common = c;
  signed_out = signed_part;
  return true;
}

}  // namespace

// Compares ASCII letters case-blind, folding only A to Z, so "Root" and "TARGETS" count as
// top-level names.
bool IsTopLevelRoleName(std::string_view name) {
  for (std::string_view role : {"root", "timestamp", "snapshot", "targets"}) {
    if (name.size() != role.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
      same = c == role[i];
    }
    if (same) return true;
  }
  return false;
}

bool ReadRoot(std::string_view bytes, const SignatureCheck& crypto, Envelope& envelope, Root& root,
              std::string& reason) {
  Json document;
  const Json* s = nullptr;
  Root parsed;
  if (!ReadCommon(bytes, "root", document, s, envelope, parsed, reason)) return false;
  FieldReader read(reason);
  if (read.Member(*s, "signed", "consistent_snapshot", /*required=*/false) &&
      !read.Bool(*s, "signed", "consistent_snapshot", parsed.consistent_snapshot)) {
    return false;
  }
  if (!read.Keys(*s, "signed", crypto, parsed.keys)) return false;
  const Json* roles = nullptr;
  if (!read.Object(*s, "signed", "roles", roles)) return false;
  // All four roles must be present; other names under roles are not read.
  for (const char* name : {"root", "timestamp", "snapshot", "targets"}) {
    const Json* role = nullptr;
    if (!read.Object(*roles, "signed.roles", name, role)) return false;
    if (!read.RoleKeysOf(*role, std::string("signed.roles.") + name, parsed.roles[name])) return false;
  }
  root = std::move(parsed);
  return true;
}

bool ReadTimestamp(std::string_view bytes, Envelope& envelope, Timestamp& timestamp, std::string& reason) {
  Json document;
  const Json* s = nullptr;
  Timestamp parsed;
  if (!ReadCommon(bytes, "timestamp", document, s, envelope, parsed, reason)) return false;
  FieldReader read(reason);
  const Json* meta = nullptr;
  if (!read.Object(*s, "signed", "meta", meta)) return false;
  // Only the snapshot.json entry is read; any other entries under meta are ignored.
  const Json* snapshot = read.Member(*meta, "signed.meta", "snapshot.json");
  if (!snapshot || !read.MetaFileOf(*snapshot, "signed.meta.snapshot.json", parsed.snapshot)) return false;
  timestamp = std::move(parsed);
  return true;
}

bool ReadSnapshot(std::string_view bytes, Envelope& envelope, Snapshot& snapshot, std::string& reason) {
  Json document;
  const Json* s = nullptr;
  Snapshot parsed;
  if (!ReadCommon(bytes, "snapshot", document, s, envelope, parsed, reason)) return false;
  FieldReader read(reason);
  const Json* meta = nullptr;
  if (!read.Object(*s, "signed", "meta", meta)) return false;
  // Every entry under meta must be a valid MetaFile; an empty meta is accepted.
  for (const auto& [name, entry] : meta->items()) {
    if (!read.MetaFileOf(entry, "signed.meta." + name, parsed.meta[name])) return false;
  }
  snapshot = std::move(parsed);
  return true;
}

bool ReadTargets(std::string_view bytes, const SignatureCheck& crypto, Envelope& envelope, Targets& targets,
                 std::string& reason) {
  Json document;
  const Json* s = nullptr;
  Targets parsed;
  if (!ReadCommon(bytes, "targets", document, s, envelope, parsed, reason)) return false;
  FieldReader read(reason);
  const Json* list = nullptr;
  if (!read.Object(*s, "signed", "targets", list)) return false;
  for (const auto& [path, entry] : list->items()) {
    const std::string at = "signed.targets." + path;
    // Each target needs a length of 0 or more and a non-empty hashes object.
    if (path.empty()) return read.Fail("signed.targets", "names a target with an empty path");
    if (!entry.is_object()) return read.Fail(at, "is not an object");
    TargetFile target;
    if (!read.Count(entry, at, "length", target.length, /*positive=*/false) ||
        !read.Hashes(entry, at, target.hashes, /*required=*/true)) {
      return false;
    }
    parsed.targets[path] = std::move(target);
  }
  // delegations is optional; when present, both keys and roles are required.
  if (const Json* d = read.Member(*s, "signed", "delegations", /*required=*/false)) {
    const std::string at = "signed.delegations";
    if (!d->is_object()) return read.Fail(at, "is not an object");
    Delegations delegations;
    if (!read.Keys(*d, at, crypto, delegations.keys)) return false;
    const Json* roles = read.Member(*d, at, "roles");
    if (!roles) return false;
    if (!roles->is_array()) return read.Fail(at + ".roles", "is not an array");
    std::set<std::string> names;
    for (const auto& role : *roles) {
      if (!role.is_object()) return read.Fail(at + ".roles", "holds an entry that is not an object");
      DelegatedRole r;
      if (!read.String(role, at + ".roles[]", "name", r.name)) return false;
      // The path uses the name as given, so the empty-name check below reports at roles[].name
      // instead.
      const std::string where = at + ".roles." + r.name;
      if (r.name.empty()) return read.Fail(at + ".roles[].name", "is empty");
      if (IsTopLevelRoleName(r.name)) return read.Fail(where, "takes the name of a top-level role");
      // Names must be unique within these delegations and may not be a top-level role name in any
      // letter case.
      if (!names.insert(r.name).second) return read.Fail(where, "is delegated twice");
      if (!read.RoleKeysOf(role, where, r.keys) || !read.Bool(role, where, "terminating", r.terminating)) {
        return false;
      }
      if (read.Member(role, where, "succinct_roles", /*required=*/false)) {
        return read.Fail(where + ".succinct_roles", "is not supported");
      }
      const bool has_paths = role.contains("paths");
      const bool has_prefixes = role.contains("path_hash_prefixes");
      // Both present and both absent fail alike.
      if (has_paths == has_prefixes) {
        return read.Fail(where, "must give exactly one of paths and path_hash_prefixes");
      }
      std::vector<std::string> patterns;
      if (has_paths) {
        if (!read.StringList(role, where, "paths", patterns)) return false;
        r.paths = std::move(patterns);
      } else {
        if (!read.StringList(role, where, "path_hash_prefixes", patterns)) return false;
        for (auto& prefix : patterns) {
          // An odd-length prefix is checked with a 0 appended, so "abc" is tested as "abc0" but
          // kept as "abc". FromHex("") gives an empty value rather than nothing, so an empty
          // prefix passes.
          if (!FromHex(prefix + (prefix.size() % 2 ? "0" : ""))) {
            return read.Fail(where + ".path_hash_prefixes", "holds \"" + prefix + "\", which is not hex digits");
          }
          // Lower-cased in place, so "A1F" is stored as "a1f", the case ToHex writes digests in.
          for (auto& c : prefix) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
        }
        r.path_hash_prefixes = std::move(patterns);
      }
      delegations.roles.push_back(std::move(r));
    }
    parsed.delegations = std::move(delegations);
  }
  targets = std::move(parsed);
  return true;
}

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March so a leap day falls last in its year, then whole 400-year eras of
  // 146097 days. Trace for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
  // 4*146097+135080-719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// Only exactly "YYYY-MM-DDTHH:MM:SSZ": no fractions, no offsets, no leap second. Returns seconds
// since 1970-01-01T00:00:00Z, negative before it; "1970-01-02T00:00:00Z" gives 86400.
std::optional<std::int64_t> ParseUtcTime(std::string_view t) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
      t[19] != 'Z') {
    return std::nullopt;
  }
  // Digits only: a sign or a space in any field refuses the text.
  auto number = [&](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
      !number(14, 2, minute) || !number(17, 2, second)) {
    return std::nullopt;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  // "2023-02-29" is refused and "2024-02-29" accepted.
  if (day > kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // The day count is int64, so the multiplication by 86400 runs in 64 bits.
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
         minute * 60 + second;
}

std::string FormatUtcTime(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // C++ division truncates toward zero: -1 gives days 0 and rest -1, which becomes days -1 and
  // rest 86399, formatted as 1969-12-31T23:59:59Z.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from days (the inverse of DaysFromCivil).
  const std::int64_t z = days + 719468;
  // Floor division for negative day counts; each era spans 400 years.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0 = March), so mp 10 and 11 become January and February, and
  // those months take the next year.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  char text[64];
  // Years outside 0 to 9999 print in another width, which ParseUtcTime will not read back.
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(y), m, d,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

// Lower case, two digits per byte: bytes 0x0f 0xa0 give "0fa0".
std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Odd length or any non-hex character gives nothing, and either case is read; empty input gives an
// empty string, not nothing.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

std::string Sha256Hex(std::string_view bytes, const SignatureCheck& crypto) {
  // Opens a new stream on each call, so no digest state is shared between calls.
  auto stream = crypto.NewSha256();
  stream->Add(bytes.data(), bytes.size());
  const Sha256Digest digest = stream->Finish();
  return ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// A key's ID is the lower-case SHA-256 hex of the whole key object's canonical JSON; nothing when
// that object has no canonical form.
std::optional<std::string> ComputeKeyId(const nlohmann::json& key, const SignatureCheck& crypto) {
  std::string canonical, reason;
  if (!CanonicalJson(key, canonical, reason)) return std::nullopt;
  return Sha256Hex(canonical, crypto);
}

}  // namespace tess::tuf
