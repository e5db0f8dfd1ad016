/*
 * Turns nqpack's command line into an Options record and turns both sources of a package time
 * stamp, the --time text and a SOURCE_DATE_EPOCH count of seconds, into NqkTime records that carry
 * their day of week. Anonymous helpers convert between civil dates and days since 1970, so a time
 * typed by hand and one counted in seconds get their weekday from the same arithmetic.
 * ParseArguments works in two stages: one pass over the arguments consumes the options and their
 * values and collects the remaining words, and then the first word is taken as the command and
 * checked for its operand count and for the options it allows. UsageText returns fixed text that
 * main prints for --help and after a usage error.
 */
#include "nqpack_options.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace nqpack {
namespace {

// 2411 - 1900 = 511, the largest value nine bits hold.
constexpr int kFirstYear = 1900, kLastYear = 2411;  // years since 1900 take 9 bits

// Gregorian rule: 2000 and 2400 are leap years, 1900 and 2100 are not.
bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be from 1 to 12; ParseTime checks the month before it asks for the day count, and
  // `||` short-circuits, so the table is never indexed out of range.
  return kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March, so that February, with its leap day, ends the counting year; January
  // and February belong to the year before.
  y -= m <= 2;
  // Floor division for years before 0: C++ division rounds toward zero, so 399 is subtracted first
  // to push negative years into the lower 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The day of the year counted from March 1 (March 1 is 0), using the fact that month lengths
  // from March repeat in a 153-days-per-5-months pattern.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 134685 + 92 - 3 + 306 = 135080,
  // and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  // The inverse of DaysFromCivil; the shift by 719468 counts days from 0000-03-01, and each era is
  // 146097 days (400 years).
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The year of the era (0 to 399), with the leap days taken out. For z = 0: doe = 135080 and yoe
  // = (135080 - 92 + 3 - 0) / 365 = 369; then doy = 306, mp = 10, giving day 1, month 1, year 369
  // + 1600 + 1 = 1970.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// The added 7 keeps dates before 1970 non-negative: day -1 gives (-1 + 7 + 4) % 7 = 3, a
// Wednesday, with 0 as Sunday.
int DayOfWeek(int64_t days_since_epoch) {
  // 1970-01-01 was a Thursday (4).
  return static_cast<int>(((days_since_epoch % 7) + 7 + 4) % 7);
}

// Only ASCII digits are accepted, so signs and spaces fail; the callers pass at most 4 digits, so
// `v` cannot overflow an int.
bool ParseDigits(const std::string& text, size_t at, size_t count, int* value) {
  if (at + count > text.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

// Needs exactly 16 characters with the separators at fixed places, so "2024-2-9T1:05" fails; the
// seconds are always 0. The field order seconds, minute, hour, day, month, year, weekday is the
// same one TimeFromEpoch fills.
bool ParseTime(const std::string& text, NqkTime* time) {
  int year, month, day, hour, minute;
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
      text[13] != ':' || !ParseDigits(text, 0, 4, &year) || !ParseDigits(text, 5, 2, &month) ||
      !ParseDigits(text, 8, 2, &day) || !ParseDigits(text, 11, 2, &hour) ||
      !ParseDigits(text, 14, 2, &minute)) {
    return false;
  }
  // The range checks follow the digit parse, so "1899-12-31T23:59" is well formed but refused, and
  // February 29 passes only in a leap year.
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour > 23 || minute > 59) {
    return false;
  }
  *time = NqkTime{0, minute, hour, day, month, year, DayOfWeek(DaysFromCivil(year, month, day))};
  return true;
}

// Only plain decimal digits are accepted: a sign, a space or an empty value is refused, so this
// path never gives a year before 1970 although 1900 would be allowed. At most 15 digits keeps the
// value below 10^15, far inside int64.
bool TimeFromEpoch(const std::string& seconds, NqkTime* time) {
  if (seconds.empty() || seconds.size() > 15) return false;
  int64_t value = 0;
  for (char c : seconds) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // For example, 86399 gives day 0 and rest 86399, which is 23:59:59 on 1970-01-01; the time is
  // UTC because no time zone is applied anywhere.
  const int64_t days = value / 86400, rest = value % 86400;
  int64_t year;
  int month, day;
  CivilFromDays(days, &year, &month, &day);
  // Values of up to 15 digits reach far beyond 2411 and are refused here.
  if (year < kFirstYear || year > kLastYear) return false;
  *time = NqkTime{static_cast<int32_t>(rest % 60), static_cast<int32_t>(rest / 60 % 60),
                  static_cast<int32_t>(rest / 3600), day, month, static_cast<int32_t>(year),
                  DayOfWeek(days)};
  return true;
}

// --help and --version return at once, skipping every later check, but an option error met earlier
// in the arguments is still reported first. When an option is repeated, its last value wins.
bool ParseArguments(const std::vector<std::string>& arguments, Options* options,
                    std::string* error) {
  std::vector<std::string> words;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h") {
      options->command = "help";
      return true;
    }
    if (a == "--version") {
      options->command = "version";
      return true;
    }
    // Both "--time V" and "--time=V" are accepted; "--time=" and "--jobs=" are 7 characters each,
    // hence substr(7).
    if (a == "--time" || a.rfind("--time=", 0) == 0) {
      std::string value;
      if (a == "--time") {
        if (i + 1 >= arguments.size()) {
          *error = "--time needs a value (YYYY-MM-DDTHH:MM)";
          return false;
        }
        value = arguments[++i];
      } else {
        value = a.substr(7);
      }
      if (!ParseTime(value, &options->time)) {
        *error = "bad --time '" + value + "' (YYYY-MM-DDTHH:MM, years 1900 to 2411)";
        return false;
      }
      options->time_given = true;
      continue;
    }
    if (a == "--jobs" || a.rfind("--jobs=", 0) == 0) {
      std::string value;
      if (a == "--jobs") {
        if (i + 1 >= arguments.size()) {
          *error = "--jobs needs a value (a number of threads)";
          return false;
        }
        value = arguments[++i];
      } else {
        value = a.substr(7);
      }
      int jobs = 0;
      // The limit of three characters comes before ParseDigits, so the int stays small; 0 is
      // refused, and 0 stays reserved in Options for one thread per processor.
      if (value.empty() || value.size() > 3 || !ParseDigits(value, 0, value.size(), &jobs) || jobs < 1 ||
          jobs > kMaxJobs) {
        *error = "bad --jobs '" + value + "' (a number of threads from 1 to " + std::to_string(kMaxJobs) + ")";
        return false;
      }
      options->jobs = jobs;
      continue;
    }
    // Returns -1 when the option is the last argument and has no value, 1 with the value (which
    // may be empty for "--keys="), and 0 when the argument is a different option.
    const auto valueOf = [&](const std::string& name, std::string* value) -> int {
      if (a == name) {
        if (i + 1 >= arguments.size()) return -1;
        *value = arguments[++i];
        return 1;
      }
      if (a.rfind(name + "=", 0) == 0) {
        *value = a.substr(name.size() + 1);
        return 1;
      }
      return 0;
    };
    std::string value;
    bool matched = false;
    // The current argument is tested against each of the three names; at most one can match, and
    // `matched` makes the loop continue to the next argument.
    for (const auto& [name, target, help] :
         {std::tuple<const char*, std::string*, const char*>{"--type", &options->key_type, "ecdsa, ed25519 or rsa"},
          {"--keys", &options->keys_dir, "a folder with roles.json"},
          {"--new-keys", &options->new_keys_dir, "a folder with roles.json"}}) {
      const int found = valueOf(name, &value);
      // An empty value, whether "--keys=" or "--keys ''", is refused just like a missing one.
      if (found < 0 || (found > 0 && value.empty())) {
        *error = std::string(name) + " needs a value (" + help + ")";
        return false;
      }
      if (found > 0) {
        *target = value;
        matched = true;
      }
    }
    if (matched) continue;
    // ROLE=DAYS is split at the first "=": "targets=30" sets targets to 30 days, while "targets",
    // "=30", "root=0" and "root=3651" are all refused. A role named twice keeps its last count.
    if (const int found = valueOf("--expires", &value); found != 0) {
      const size_t equals = value.find('=');
      const std::string role = found < 0 || equals == std::string::npos ? "" : value.substr(0, equals);
      const std::string days = equals == std::string::npos ? "" : value.substr(equals + 1);
      int count = 0;
      if ((role != "root" && role != "targets" && role != "snapshot" && role != "timestamp") || days.empty() ||
          days.size() > 4 || !ParseDigits(days, 0, days.size(), &count) || count < 1 || count > kMaxExpiryDays) {
        *error = "bad --expires '" + value + "' (ROLE=DAYS: root, targets, snapshot or timestamp, 1 to " +
                 std::to_string(kMaxExpiryDays) + " days)";
        return false;
      }
      options->expires[role] = count;
      continue;
    }
    // Every argument after "--" becomes a word, even one that begins with "--".
    if (a == "--") {
      words.insert(words.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    }
    // Only "--" options are refused as unknown; a single-dash word such as "-x" goes on as a
    // command or operand.
    if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      *error = "unknown option '" + a + "'";
      return false;
    }
    words.push_back(a);
  }
  if (words.empty()) {
    *error = "no command given";
    return false;
  }
  // The first word is the command wherever it stands among the options, so "--time T pack A B" and
  // "pack A B --time T" parse the same way.
  options->command = words[0];
  options->operands.assign(words.begin() + 1, words.end());
  const std::string& c = options->command;
  const size_t n = options->operands.size();
  bool ok = true;
  // Operand counts per command; crc takes one or more files, and any word that no branch names is
  // an unknown command.
  if (c == "pack" || c == "publish") ok = n == 2;
  else if (c == "keygen" || c == "rotate-root" || c == "resign") ok = n == 1;
  else if (c == "unpack") ok = n == 1 || n == 2;
  else if (c == "identify" || c == "name" || c == "size") ok = n == 1;
  else if (c == "crc") ok = n >= 1;
  else {
    *error = "unknown command '" + c + "'";
    return false;
  }
  if (!ok) {
    *error = "wrong number of arguments for '" + c + "'";
    return false;
  }
  // The checks of which options fit the command come only after the command and its operand count
  // are known to be valid.
  if (options->time_given && c != "pack" && c != "publish") {
    *error = "--time only applies to 'pack' and 'publish'";
    return false;
  }
  if (options->jobs != 0 && c != "publish") {
    *error = "--jobs only applies to 'publish'";
    return false;
  }
  // Signing happens for resign, for rotate-root, and for publish only when --keys is given.
  const bool signs = c == "resign" || c == "rotate-root" || (c == "publish" && !options->keys_dir.empty());
  if (c == "keygen" && options->key_type != "ecdsa" && options->key_type != "ed25519" && options->key_type != "rsa") {
    *error = "keygen needs --type ecdsa, ed25519 or rsa";
    return false;
  }
  if (c != "keygen" && !options->key_type.empty()) {
    *error = "--type only applies to 'keygen'";
    return false;
  }
  if ((c == "resign" || c == "rotate-root") && options->keys_dir.empty()) {
    *error = "'" + c + "' needs --keys DIR";
    return false;
  }
  if (!options->keys_dir.empty() && c != "publish" && c != "resign" && c != "rotate-root") {
    *error = "--keys only applies to 'publish', 'resign' and 'rotate-root'";
    return false;
  }
  // Works as an exclusive or: rotate-root needs --new-keys, and every other command refuses it.
  if ((c == "rotate-root") != !options->new_keys_dir.empty()) {
    *error = c == "rotate-root" ? "'rotate-root' needs --new-keys DIR" : "--new-keys only applies to 'rotate-root'";
    return false;
  }
  if (!options->expires.empty() && !signs) {
    *error = "--expires only applies to 'publish --keys', 'resign' and 'rotate-root'";
    return false;
  }
  return true;
}

// Returns a string literal, so the pointer stays valid for the whole run and callers never free
// it.
const char* UsageText() {
  return "usage: nqpack COMMAND [ARGUMENTS]\n"
         "\n"
         "  pack SRC PKG [--time YYYY-MM-DDTHH:MM]\n"
         "                    pack the file SRC into the package PKG (the entry is\n"
         "                    named after SRC's file name, at most 23 characters)\n"
         "  unpack PKG [DEST]  check PKG and write its entry: to DEST, into the folder\n"
         "                    DEST when it ends with a separator, or without DEST\n"
         "                    beside PKG under the stored entry name\n"
         "  identify PKG      exit status 0 when PKG is a package\n"
         "  name PKG          print the stored entry name\n"
         "  size PKG          check PKG and print the entry's length in bytes\n"
         "  crc FILE...       print each file's CRC-32: eight hex digits, two spaces, name\n"
         "  publish SUITE OUT [--time YYYY-MM-DDTHH:MM] [--jobs N]\n"
         "                    write the update server's tree for the suite folder SUITE\n"
         "                    to the folder OUT, as its description SUITE/publish.cfg\n"
         "                    says (below), packing on N threads (default: one per\n"
         "                    processor; the tree is the same for every N)\n"
         "  publish SUITE OUT --keys DIR [--expires ROLE=DAYS]...\n"
         "                    also sign the tree: OUT/metadata/ (below)\n"
         "  keygen --type ecdsa|ed25519|rsa OUT\n"
         "                    make a signing key: OUT.key (private, mode 0600) and\n"
         "                    OUT.pub.json ({\"keyid\": ID, \"key\": KEY}); never replaces\n"
         "                    a file (ecdsa: P-256, rsa: 3072 bits, RSA-PSS)\n"
         "  rotate-root --keys DIR --new-keys DIR2 TREE [--expires ROLE=DAYS]...\n"
         "                    the next root, with DIR2's keys, signed to the threshold\n"
         "                    of both the published root (DIR) and DIR2; then\n"
         "                    targets, snapshot and timestamp signed anew by DIR2\n"
         "  resign --keys DIR TREE [--expires ROLE=DAYS]...\n"
         "                    renew the metadata of the published TREE without\n"
         "                    republishing it\n"
         "  --help, --version\n"
         "\n"
         "The package's time stamp is the local time now, unless --time gives it or\n"
         "SOURCE_DATE_EPOCH (seconds since 1970, taken as UTC) is set: the same input\n"
         "and time stamp give the same package bytes on every system.\n"
         "pack uses a work file nqc.tmp in the current directory, made new and removed\n"
         "at the end; a link or a file of other content by that name stops it. An\n"
         "existing PKG, or unpack's output, is replaced only by a complete new file.\n"
         "\n"
         "publish.cfg (\"#\" or \";\" starts a comment line; spaces around values are dropped):\n"
         "  [PUBLISH]\n"
         "  EngineVersion = 3.1.0.7         engine.cfg [UPDATE] Version (required)\n"
         "  ProductConfig = tsprod.ui       name under CONFIG/ (default tsprod.ui)\n"
         "  [FILE]\n"
         "  # target name | package | destination type | category | selection value\n"
         "  Tswarden.exe | Tswarden.ui | 1 | 0 | -\n"
         "  english.txt  | lang_en.ui  | 1 | Language | English\n"
         "  [ENGINE]\n"
         "  # target name | package | server folder\n"
         "  TsfetchV.dll | TsfetchV.ui | ENGINE\n"
         "The target name is the file's name in SUITE and on the client. Destination\n"
         "type 1 install, 2 Windows, 4 system directory; category a digit 0-9 or\n"
         "Language, Bulletin, DefaultAllow, PolicyIP, PolicyPort, MSSECURITY, USB;\n"
         "the selection value is the language or policy value those compare (write\n"
         "any text, such as \"-\", where it is not read). Every column keeps the\n"
         "format clients read: at most 19 printable ASCII characters, no \",\" or\n"
         "\"=\", plain file names, URL-safe package names and server folders; the\n"
         "five fixed-name categories need the destination of their fixed name (4\n"
         "for Bulletin, 1 for the others). Any fault is reported as FILE:LINE and\n"
         "nothing is written. OUT is built in OUT.publishing and switched in at the\n"
         "end. Each file is read once: its CRC-32, size and package come from the\n"
         "same bytes. A package of an unchanged file is copied from the previous OUT\n"
         "only when it unpacks to exactly the file's bytes; a damaged one is packed\n"
         "anew (\"repacked\" says why). An existing OUT is replaced only when it is\n"
         "empty or a published tree.\n"
         "Clients that read a section into the old buffer of 32,767 characters see\n"
         "only the lines that fit: when the manifest's [FILE] section or the product\n"
         "configuration's [ENGINE] section is longer, publish warns and says how many\n"
         "of its first lines those clients see (a line is about 70 characters, so\n"
         "about 450 files).\n"
         "\n"
         "Signed metadata (The Update Framework, not consistent snapshots): OUT/metadata/\n"
         "holds N.root.json (every root version), targets.json (every file of the\n"
         "tree by its path under OUT, with length and SHA-256), snapshot.json and\n"
         "timestamp.json. DIR/roles.json names each role's key files and threshold:\n"
         "  {\"root\": {\"keys\": [\"root-1.key\", \"root-2.key\", \"root-3.pub.json\"],\n"
         "            \"threshold\": 2},\n"
         "   \"targets\": {\"keys\": [\"targets.key\"], \"threshold\": 1},\n"
         "   \"snapshot\": {\"keys\": [\"online.key\"], \"threshold\": 1},\n"
         "   \"timestamp\": {\"keys\": [\"online.key\"], \"threshold\": 1}}\n"
         "File names are relative to DIR; a .key file signs, a .pub.json file only\n"
         "counts in the root. --expires ROLE=DAYS (defaults root 365, targets 90,\n"
         "snapshot 7, timestamp 1). Versions only grow. A role is signed anew when\n"
         "what it lists changes, when --expires names it, or when less than half its\n"
         "period is left; the timestamp every time. Signing needs the Linux build.\n"
         "Exit status: 0 success, 1 failure, 2 usage error.\n";
}

}  // namespace nqpack
