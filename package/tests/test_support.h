// What the package library's tests share: temporary folders, file bytes,
// generated data and hand-made packages. Portable (native and Wine).
#pragma once
#include <cstdint>
#include <string>

namespace nqtest {

// The folder separator of this host's paths.
std::string Separator();

// A fresh folder under the temporary directory, removed with everything in it
// (read-only files included) on destruction. path() has no trailing separator.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + Separator() + name; }

 private:
  std::string path_;
};

// Makes `path` the current directory for the object's lifetime.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::string previous_;
};

bool Exists(const std::string& path);
std::string ReadBytes(const std::string& path);  // "" when missing
void WriteBytes(const std::string& path, const std::string& bytes);
// The names in a folder, sorted, "." and ".." left out.
std::string ListFolder(const std::string& path);

// Reproducible data: bytes that zlib cannot shrink, and text that it can.
std::string RandomBytes(size_t length, uint32_t seed);
std::string TextBytes(size_t length, uint32_t seed);

// zlib's compress() at the default level.
std::string Compress(const std::string& data);

// A package made by hand, with any stored name and packed data, so that tests
// can make what the writer never would. The checksum is computed and the body
// scrambled as the format says.
struct HandMade {
  std::string name;            // goes to the block and the body
  std::string packed;          // the packed data as stored
  uint32_t unpacked_length = 0;
  uint16_t stored_flag = 1;
  uint32_t time_stamp = 0;
};
std::string BuildPackage(const HandMade& made);

// The plain parts of a package file, unscrambled.
struct Opened {
  std::string block;    // 96 bytes
  std::string body;     // unscrambled
  uint32_t total_length = 0;
  uint32_t checksum = 0;
};
Opened OpenPackageBytes(const std::string& package);

// The format as its description reads, a byte at a time and with none of the
// library's code (only its mixing constant): the package checksum, the body
// scramble (overlapping 16-bit windows), and a whole reader, so that what any
// writer makes can be checked by a reader that shares nothing with it.
uint32_t PlainChecksum(const std::string& bytes);
void PlainScramble(std::string& bytes, uint16_t k, uint16_t s);

struct PlainEntry {
  std::string fault;  // empty when the package reads back whole
  std::string name;   // stored entry name
  std::string bytes;  // the entry
  bool stored = false;
  uint32_t time_stamp = 0;
};
PlainEntry ReadPackagePlainly(const std::string& package);

}  // namespace nqtest
