/*
 * Builds update-server content for tests. It makes packages with the nqbundle packer and manifests
 * of tsman.cfg lines that carry the real CRC-32 and size of each file. A ServerTree keeps each
 * request path's bytes in memory, mirrors them on disk under its own temporary folder, and
 * registers them with the test HTTP server. The packer and the CRC both work on files, so
 * MakePackage and Crc32Text first write the bytes into a throwaway TempDir. Problems are reported
 * with non-fatal gtest expectations, and each helper still returns its best result so the test can
 * go on.
 */
#include "server_tree.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "nqbundle.h"

namespace tess_test {

namespace {

constexpr size_t kStoredNameOffset = 56;  // in the plain identification block
constexpr size_t kStoredNameRoom = 24;    // up to 23 characters and a zero
constexpr size_t kBlockSize = 96;

// Runs `work` with `dir` as the current folder, where the packer makes its
// work file.
template <typename Work>
void InFolder(const std::string& dir, Work work) {
  // The current folder belongs to the whole process. It is restored after work runs, so callers
  // see no change afterwards.
  char saved[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, saved);
  SetCurrentDirectoryA(dir.c_str());
  work();
  SetCurrentDirectoryA(saved);
}

}  // namespace

std::string MakePackage(const std::string& entryName, const std::string& bytes) {
  TempDir staging("package");
  const std::string source = staging.Join(entryName);
  const std::string package = staging.Join("out.package");
  EXPECT_TRUE(WriteFileBytes(source, bytes)) << source;
  int16_t packed = 0;
  // NqPackUI reports success as 1, which is checked below. The package is read back by the return
  // statement before staging is removed.
  InFolder(staging.path(), [&] { packed = NqPackUI(source.c_str(), package.c_str()); });
  EXPECT_EQ(1, packed) << "packing " << entryName;
  return ReadFileBytes(package);
}

std::string WithStoredName(std::string package, const std::string& storedName) {
  EXPECT_LT(storedName.size(), kStoredNameRoom) << storedName;
  EXPECT_GE(package.size(), kBlockSize);
  // If either check fails, the package comes back untouched and the expectations above have
  // already failed the test. Otherwise the whole name field is zeroed and the name is written at
  // its start: a 5-character name fills offsets 56 to 60, and 61 to 79 stay zero.
  if (package.size() < kBlockSize || storedName.size() >= kStoredNameRoom) return package;
  package.replace(kStoredNameOffset, kStoredNameRoom, std::string(kStoredNameRoom, '\0'));
  package.replace(kStoredNameOffset, storedName.size(), storedName);
  return package;
}

std::string Damaged(std::string package) {
  EXPECT_GT(package.size(), kBlockSize + 30);
  // Changes one byte a little past the identification block. The size check keeps that index in
  // range, and a package that is too short comes back unchanged.
  if (package.size() > kBlockSize + 30) package[kBlockSize + 25] ^= 0x5A;
  return package;
}

namespace {

// CRC-32 of the file at `path` as "%08X".
std::string FileCrc32Text(const std::string& path) {
  char text[16] = {};
  // Eight upper-case hex digits with leading zeros: 0x1A2B gives "00001A2B".
  std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(NqMakeCRC32(path.c_str())));
  return text;
}

}  // namespace

std::string Crc32Text(const std::string& bytes) {
  // NqMakeCRC32 takes a file path, so the bytes are written to a temporary file first.
  TempDir dir("crc");
  const std::string path = dir.Join("file");
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  return FileCrc32Text(path);
}

ManifestBuilder& ManifestBuilder::Add(const std::string& package, const std::string& target,
                                      const std::string& content, const std::string& destType,
                                      const std::string& value, const std::string& category) {
  return AddWith(package, target, Crc32Text(content), content.size(), destType, value, category);
}

ManifestBuilder& ManifestBuilder::AddFile(const std::string& package, const std::string& target,
                                          const std::string& path, const std::string& destType,
                                          const std::string& value, const std::string& category) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
  // The size is joined from its two 32-bit halves, so a high part of 1 and a low part of 0 give
  // 4294967296. If the file cannot be read, data stays zeroed and the size is 0.
  const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return AddWith(package, target, FileCrc32Text(path), size, destType, value, category);
}

ManifestBuilder& ManifestBuilder::AddWith(const std::string& package, const std::string& target,
                                          const std::string& crc, unsigned long long size,
                                          const std::string& destType, const std::string& value,
                                          const std::string& category) {
  // For example, Add("a.ui","a.exe","abc","1","0","0") yields a.ui=a.exe,<CRC>,1,0,0,0,3.
  return AddLine(package + "=" + target + "," + crc + "," + destType + "," + value + "," + category + ",0," +
                 std::to_string(size));
}

ManifestBuilder& ManifestBuilder::AddLine(const std::string& line) {
  lines_.push_back(line);
  return *this;
}

std::string ManifestBuilder::Text() const {
  // Lines end in CRLF, and the [FILE] header is written even when there are no lines.
  std::string text = "[FILE]\r\n";
  for (const std::string& line : lines_) text += line + "\r\n";
  return text;
}

ServerTree::ServerTree() = default;

void ServerTree::AddPackage(const std::string& requestPath, const std::string& entryName, const std::string& bytes) {
  AddFile(requestPath, MakePackage(entryName, bytes));
}

void ServerTree::AddFile(const std::string& requestPath, const std::string& bytes) {
  // A second call for the same path replaces the bytes in memory and overwrites the file.
  files_[requestPath] = bytes;
  // Mirror the request path under the folder, making its folders on the way.
  std::string path = folder();
  // Parsing starts at index 1 to skip the leading "/". Each segment before a slash becomes a
  // folder and the last one the file: "/PACK/a.ui" creates <folder>\PACK and writes
  // <folder>\PACK\a.ui. Folders that already exist are left as they are.
  for (size_t at = 1; at <= requestPath.size();) {
    const size_t slash = requestPath.find('/', at);
    if (slash == std::string::npos) {
      path += "\\" + requestPath.substr(at);
      break;
    }
    path += "\\" + requestPath.substr(at, slash - at);
    CreateDirectoryA(path.c_str(), nullptr);
    at = slash + 1;
  }
  EXPECT_TRUE(WriteFileBytes(path, bytes)) << path;
}

void ServerTree::SetManifest(const ManifestBuilder& manifest) {
  // Calling this again replaces the earlier manifest, because the request path is the same.
  AddPackage("/PACK/tsman.ui", "tsman.cfg", manifest.Text());
}

std::vector<std::string> ServerTree::RequestPaths() const {
  std::vector<std::string> paths;
  // files_ is a std::map, so the paths come out sorted.
  for (const auto& file : files_) paths.push_back(file.first);
  return paths;
}

const std::string& ServerTree::Bytes(const std::string& requestPath) const {
  // A static empty string gives a reference that stays valid for an unknown path, after the
  // expectation has failed the test.
  static const std::string kNone;
  const auto found = files_.find(requestPath);
  EXPECT_TRUE(found != files_.end()) << "no file " << requestPath << " in the server tree";
  return found == files_.end() ? kNone : found->second;
}

void ServerTree::Expect(tess_http::HttpServer& server, const std::string& requestPath,
                        tess_http::HttpServer::Times times) const {
  server.Expect(requestPath, tess_http::Response::Ok(Bytes(requestPath)), times);
}

void ServerTree::ExpectAll(tess_http::HttpServer& server) const {
  // Each file is registered through the server's Expect without a count, so the server's own
  // default applies.
  for (const auto& file : files_) server.Expect(file.first, tess_http::Response::Ok(file.second));
}

}  // namespace tess_test
