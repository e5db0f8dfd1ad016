// The kernel layer's memory, text and console services.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "nqbundle.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Sends the process's standard output to a file while it lives.
class CapturedOutput {
 public:
  // stdout is flushed first so that text buffered before the capture reaches the real output and
  // not the file. On POSIX the original descriptor is saved with dup, the file is put on
  // descriptor 1 with dup2, and the extra descriptor is closed. On Windows the standard output
  // handle is swapped.
  explicit CapturedOutput(const std::string& path) : path_(path) {
    std::fflush(stdout);
#ifdef _WIN32
    saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
    file_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    SetStdHandle(STD_OUTPUT_HANDLE, file_);
#else
    saved_ = dup(STDOUT_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
#endif
  }
  // Restore runs before reading so that the file is closed and complete. Output written after this
  // call goes to the original stdout again.
  std::string Text() {
    Restore();
    return nqtest::ReadBytes(path_);
  }
  ~CapturedOutput() { Restore(); }

 private:
  // The saved_ or file_ sentinel makes a second call do nothing, so Text followed by the
  // destructor restores only once.
  void Restore() {
#ifdef _WIN32
    if (file_ != INVALID_HANDLE_VALUE) {
      SetStdHandle(STD_OUTPUT_HANDLE, saved_);
      CloseHandle(file_);
      file_ = INVALID_HANDLE_VALUE;
    }
#else
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
      saved_ = -1;
    }
#endif
  }
  std::string path_;
#ifdef _WIN32
  HANDLE saved_;
  HANDLE file_;
#else
  int saved_;
#endif
};

// NqkCreateMemory returns zero-filled blocks. NqkSetMemory writes only the low byte of its value,
// so 0x1AB fills bytes 0 to 7 with 0xAB and leaves byte 8 at zero.
TEST(KernelMemory, Blocks) {
  auto* block = static_cast<unsigned char*>(NqkCreateMemory(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0) << "zero-filled at " << i;
  EXPECT_EQ(NqkSetMemory(block, 0x1AB, 8), block);
  EXPECT_EQ(block[0], 0xAB) << "the low byte of the value";
  EXPECT_EQ(block[8], 0);
  std::memcpy(block, "0123456789", 10);
  EXPECT_EQ(NqkMoveMemory(block + 2, block, 6), block + 2);
  // Moving 6 bytes of "0123456789" from offset 0 to offset 2 puts "012345" at positions 2 to 7,
  // which gives "01" + "012345" + "89".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 10), "0101234589") << "overlap handled";
  char copy[4];
  EXPECT_EQ(NqkCopyMemory(copy, block, 4), copy);
  EXPECT_EQ(std::string(copy, 4), "0101");
  // Both destroy functions return null, and the Ex form accepts null.
  EXPECT_EQ(NqkDestroyMemory(block), nullptr);
  EXPECT_EQ(NqkDestroyMemoryEx(nullptr), nullptr);
  void* ex = NqkCreateMemoryEx(16, __FILE__, __LINE__);
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(NqkDestroyMemoryEx(ex), nullptr);
  void* heap = NqkMalloc(32);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(NqkMallocFree(heap), 0);
}

// "Hello, World" has 12 bytes. 'W' sits at index 7 and "lo," starts at index 3, which gives the
// expected pointer offsets.
TEST(KernelText, StringFunctions) {
  char buffer[32];
  EXPECT_EQ(NqkStrcpy(buffer, "Hello"), buffer);
  EXPECT_EQ(NqkStrcat(buffer, ", World"), buffer);
  EXPECT_STREQ(buffer, "Hello, World");
  EXPECT_EQ(NqkStrlen(buffer), 12u);
  EXPECT_EQ(NqkStrchr(buffer, 'W'), buffer + 7);
  EXPECT_EQ(NqkStrchr(buffer, 'z'), nullptr);
  EXPECT_EQ(NqkStrstr(buffer, "lo,"), buffer + 3);
  EXPECT_EQ(NqkStrstr(buffer, "xyz"), nullptr);
  EXPECT_LT(NqkStrcmp("abc", "abd"), 0);
  EXPECT_EQ(NqkStrcmp("abc", "abc"), 0);
  // 0xE9 is 233 as an unsigned byte, which is above 'a' (97). Read as a signed char it would be
  // negative and compare lower.
  EXPECT_GT(NqkStrcmp("\xe9", "a"), 0) << "bytes compare unsigned";
  EXPECT_EQ(NqkStrlwr(buffer), buffer);
  EXPECT_STREQ(buffer, "hello, world");
  // Only ASCII letters change case. 0xE9 and '[' (the code just after 'Z') come back as they were.
  const struct {
    int32_t c, upper, lower;
  } letters[] = {{'a', 'A', 'a'}, {'Z', 'Z', 'z'}, {'5', '5', '5'}, {0xE9, 0xE9, 0xE9}, {'[', '[', '['}};
  for (const auto& l : letters) {
    EXPECT_EQ(NqkToupper(l.c), l.upper) << l.c;
    EXPECT_EQ(NqkTolower(l.c), l.lower) << l.c;
  }
  // count limits how many characters are compared. "abcX" and "ABCy" match over 3, and at 4 'x' is
  // below 'y', which gives a negative result. "ab" against "abc" stops at the shorter string's
  // terminator, which is below 'c'. Two empty strings are equal whatever the count.
  const struct {
    const char *a, *b;
    uint32_t count;
    int sign;
  } compares[] = {{"HeLLo", "hello", 5, 0}, {"abcX", "ABCy", 3, 0}, {"abcX", "ABCy", 4, -1},
                  {"b", "A", 1, 1}, {"ab", "abc", 5, -1}, {"", "", 9, 0}};
  for (const auto& c : compares) {
    const int32_t r = NqkStrnicmp(c.a, c.b, c.count);
    // Only the sign of the result is checked, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b << " / " << c.count;
  }
}

// A short source is padded with zero bytes up to n ("ab" plus three zeros for n = 5), and bytes
// past n stay untouched. A longer source copies exactly n bytes with no terminator.
TEST(KernelText, StrncpyPadsAndDoesNotTerminateLongSources) {
  char buffer[8];
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(NqkStrncpy(buffer, "ab", 5), buffer);
  EXPECT_EQ(std::string(buffer, 8), std::string("ab\0\0\0###", 8));
  std::memset(buffer, '#', sizeof(buffer));
  NqkStrncpy(buffer, "abcdefgh", 4);
  EXPECT_EQ(std::string(buffer, 8), "abcd####");
}

// Runs of delimiters are skipped, so ";;" between b and c gives no empty token. A string made only
// of delimiters gives null at once.
TEST(KernelText, StrtokKeepsOnePosition) {
  char first[] = "a,b;;c";
  std::string tokens;
  for (char* t = NqkStrtok(first, ",;"); t != nullptr; t = NqkStrtok(nullptr, ",;")) tokens += std::string(t) + "|";
  EXPECT_EQ(tokens, "a|b|c|");
  char second[] = "x y";
  EXPECT_STREQ(NqkStrtok(second, " "), "x");
  char third[] = ";;";
  EXPECT_EQ(NqkStrtok(third, ";"), nullptr);
  // The null call continues from third, which is exhausted, and not from second, which still holds
  // "y".
  EXPECT_EQ(NqkStrtok(nullptr, " "), nullptr) << "a new text replaces the old position";
}

TEST(KernelText, FormattedOutput) {
  char buffer[64];
  // %05X pads 0xABC to five upper-case hex digits, "00ABC".
  EXPECT_EQ(NqkSPrintf(buffer, "%d-%s-%05X", 42, "x", 0xABCu), 4) << "always 4";
  EXPECT_STREQ(buffer, "42-x-00ABC");

  nqtest::TempFolder folder;
  CapturedOutput out(folder.Join("out.txt"));
  // The return value is the number of characters written: "count=7\n" has 8.
  EXPECT_EQ(NqkPrintf("%s=%u\n", "count", 7u), 8);
  const std::string long_text(600, 'L');
  // 511 is the 512-byte buffer less its terminator.
  EXPECT_EQ(NqkPrintf("%s", long_text.c_str()), 511) << "cut to the 512-byte buffer";
  EXPECT_EQ(out.Text(), "count=7\n" + std::string(511, 'L'));
}

#ifndef _WIN32
// A pipe replaces stdin. Closing its write end after the two bytes makes the third read see end of
// input and return -1. The original stdin is saved with dup and restored afterwards.
TEST(KernelConsole, GetCharReadsOneKeyFromInput) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int saved = dup(STDIN_FILENO);
  dup2(pipe_fds[0], STDIN_FILENO);
  ASSERT_EQ(write(pipe_fds[1], "qz", 2), 2);
  close(pipe_fds[1]);
  EXPECT_EQ(NqkGetChar(), 'q');
  EXPECT_EQ(NqkGetChar(), 'z');
  EXPECT_EQ(NqkGetChar(), -1) << "no more input";
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(pipe_fds[0]);
}
#endif

}  // namespace
