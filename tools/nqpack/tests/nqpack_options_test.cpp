// nqpack's command line and time stamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nqpack_options.h"

namespace {

// Each row is a text and whether ParseTime accepts it; day_of_week counts Sunday as 0, so Monday
// 2024-01-15 gives 1 and Thursday 2024-02-29 gives 4. Years 1900 to 2411 pass while 1899 and 2412
// fail, as do 2023-02-29 (no leap day), hour 24, minute 60, a one-digit month, a missing time and
// a stray letter.
TEST(NqpackOptions, ParseTime) {
  const struct {
    const char* text;
    bool ok;
    int year, month, day, hour, minute, day_of_week;
  } cases[] = {
      {"2024-01-15T10:30", true, 2024, 1, 15, 10, 30, 1},
      {"2024-02-29 23:59", true, 2024, 2, 29, 23, 59, 4},
      {"1900-01-01T00:00", true, 1900, 1, 1, 0, 0, 1},
      {"2411-12-31T00:00", true, 2411, 12, 31, 0, 0, 6},
      {"2023-02-29T00:00", false, 0, 0, 0, 0, 0, 0}, {"2024-13-01T00:00", false, 0, 0, 0, 0, 0, 0}, {"2024-01-15T24:00", false, 0, 0, 0, 0, 0, 0},
      {"2024-01-15T10:60", false, 0, 0, 0, 0, 0, 0}, {"1899-12-31T00:00", false, 0, 0, 0, 0, 0, 0}, {"2412-01-01T00:00", false, 0, 0, 0, 0, 0, 0},
      {"2024-1-15T10:30", false, 0, 0, 0, 0, 0, 0}, {"2024-01-15", false, 0, 0, 0, 0, 0, 0}, {"", false, 0, 0, 0, 0, 0, 0}, {"2024-01-15T10:3x", false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Fields are compared only for accepted rows, so a refused parse may leave `t` in any state.
    NqkTime t = {};
    ASSERT_EQ(nqpack::ParseTime(c.text, &t), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(t.year, c.year) << c.text;
    EXPECT_EQ(t.month, c.month) << c.text;
    EXPECT_EQ(t.day, c.day) << c.text;
    EXPECT_EQ(t.hour, c.hour) << c.text;
    EXPECT_EQ(t.minute, c.minute) << c.text;
    EXPECT_EQ(t.day_of_week, c.day_of_week) << c.text;
  }
}

// Seconds since 1970 UTC, given as text: 0 is Thursday 1970-01-01 (day 4), and 1705314600 is 19737
// days of 86400 seconds plus 37800, i.e. 2024-01-15 10:30. A negative value, a letter, an empty
// text and 99999999999 are all refused.
TEST(NqpackOptions, TimeFromEpoch) {
  const struct {
    const char* seconds;
    bool ok;
    int year, month, day, hour, minute, second, day_of_week;
  } cases[] = {
      {"0", true, 1970, 1, 1, 0, 0, 0, 4},
      {"1705314600", true, 2024, 1, 15, 10, 30, 0, 1},
      {"951782400", true, 2000, 2, 29, 0, 0, 0, 2},
      {"1705314659", true, 2024, 1, 15, 10, 30, 59, 1},
      {"-1", false, 0, 0, 0, 0, 0, 0, 0}, {"12a", false, 0, 0, 0, 0, 0, 0, 0}, {"", false, 0, 0, 0, 0, 0, 0, 0},
      {"99999999999", false, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    NqkTime t = {};
    ASSERT_EQ(nqpack::TimeFromEpoch(c.seconds, &t), c.ok) << c.seconds;
    if (!c.ok) continue;
    EXPECT_EQ(t.year, c.year) << c.seconds;
    EXPECT_EQ(t.month, c.month) << c.seconds;
    EXPECT_EQ(t.day, c.day) << c.seconds;
    EXPECT_EQ(t.hour, c.hour) << c.seconds;
    EXPECT_EQ(t.minute, c.minute) << c.seconds;
    EXPECT_EQ(t.second, c.second) << c.seconds;
    EXPECT_EQ(t.day_of_week, c.day_of_week) << c.seconds;
  }
}

// Options may come before or after the command; "--" ends option reading so "--odd-name" is an
// operand, and --help anywhere turns the command into "help" with no operands. pack needs two
// operands, unpack one or two, crc at least one, and --time is refused for unpack.
TEST(NqpackOptions, Arguments) {
  const struct {
    std::vector<std::string> args;
    bool ok;
    const char* command;
    size_t operands;
  } cases[] = {
      {{"pack", "a", "b"}, true, "pack", 2},
      {{"pack", "a", "b", "--time", "2024-01-15T10:30"}, true, "pack", 2},
      {{"--time=2024-01-15T10:30", "pack", "a", "b"}, true, "pack", 2},
      {{"unpack", "p"}, true, "unpack", 1},
      {{"unpack", "p", "d"}, true, "unpack", 2},
      {{"crc", "a", "b", "c"}, true, "crc", 3},
      {{"crc", "--", "--odd-name"}, true, "crc", 1},
      {{"x", "--help"}, true, "help", 0},
      {{"--version"}, true, "version", 0},
      {{}, false, "", 0}, {{"pack", "a"}, false, "", 0}, {{"unpack"}, false, "", 0}, {{"unpack", "a", "b", "c"}, false, "", 0},
      {{"identify"}, false, "", 0}, {{"crc"}, false, "", 0}, {{"frobnicate", "x"}, false, "", 0},
      {{"pack", "a", "b", "--time"}, false, "", 0}, {{"pack", "a", "b", "--time", "soon"}, false, "", 0},
      {{"unpack", "p", "--time", "2024-01-15T10:30"}, false, "", 0}, {{"size", "p", "--bogus"}, false, "", 0},
  };
  for (const auto& c : cases) {
    std::string joined;
    // The joined arguments name the failing row in each message.
    for (const auto& a : c.args) joined += a + " ";
    nqpack::Options options;
    std::string error;
    ASSERT_EQ(nqpack::ParseArguments(c.args, &options, &error), c.ok) << joined << ": " << error;
    if (!c.ok) {
      // A refusal must always come with a message.
      EXPECT_FALSE(error.empty()) << joined;
      continue;
    }
    EXPECT_EQ(options.command, c.command) << joined;
    EXPECT_EQ(options.operands.size(), c.operands) << joined;
  }
}

// A null `error` means the row must be accepted; otherwise parsing must fail with that fragment in
// its message. Days for --expires must lie between 1 and 3650, the role must be a known one
// ("mirror" is refused), and each option is refused for commands it does not apply to.
TEST(NqpackOptions, SigningArguments) {
  const struct {
    std::vector<std::string> args;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {{"keygen", "--type", "ed25519", "k"}, nullptr},
      {{"keygen", "--type=rsa", "k"}, nullptr},
      {{"publish", "s", "o", "--keys", "d", "--expires", "root=30", "--expires=timestamp=2"}, nullptr},
      {{"resign", "--keys", "d", "t", "--expires", "targets=3650"}, nullptr},
      {{"rotate-root", "--keys", "d", "--new-keys", "e", "t"}, nullptr},
      {{"keygen", "k"}, "keygen needs --type ecdsa, ed25519 or rsa"},
      {{"keygen", "--type", "dsa", "k"}, "keygen needs --type ecdsa, ed25519 or rsa"},
      {{"keygen", "--type", "ecdsa"}, "wrong number of arguments for 'keygen'"},
      {{"pack", "a", "b", "--type", "rsa"}, "--type only applies to 'keygen'"},
      {{"resign", "t"}, "'resign' needs --keys DIR"},
      {{"rotate-root", "--keys", "d", "t"}, "'rotate-root' needs --new-keys DIR"},
      {{"resign", "--keys", "d", "--new-keys", "e", "t"}, "--new-keys only applies to 'rotate-root'"},
      {{"pack", "a", "b", "--keys", "d"}, "--keys only applies to"},
      {{"publish", "s", "o", "--expires", "root=30"}, "--expires only applies to"},
      {{"publish", "s", "o", "--keys"}, "--keys needs a value"},
      {{"resign", "--keys", "d", "t", "--expires", "mirror=3"}, "bad --expires 'mirror=3'"},
      {{"resign", "--keys", "d", "t", "--expires", "root=0"}, "bad --expires 'root=0'"},
      {{"resign", "--keys", "d", "t", "--expires", "root=3651"}, "bad --expires 'root=3651'"},
      {{"resign", "--keys", "d", "t", "--expires", "root"}, "bad --expires 'root'"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    nqpack::Options options;
    std::string error;
    const bool ok = nqpack::ParseArguments(c.args, &options, &error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << joined << ": " << error;
    } else {
      EXPECT_FALSE(ok) << joined;
      EXPECT_NE(std::string::npos, error.find(c.error)) << joined << ": " << error;
    }
  }
  // Checks the parsed values themselves, not just acceptance: --keys fills keys_dir and each
  // --expires fills one role's entry in `expires`.
  nqpack::Options options;
  std::string error;
  ASSERT_TRUE(nqpack::ParseArguments({"publish", "s", "o", "--keys", "d", "--expires", "snapshot=10"}, &options,
                                     &error));
  EXPECT_EQ("d", options.keys_dir);
  EXPECT_EQ(10, options.expires.at("snapshot"));
}

}  // namespace
