// An update server's tree for tests: packages made by the project's own
// packer (nqbundle), a manifest builder that writes "tsman.cfg" lines with the
// real CRC-32 and size of each file, and serving the tree from the test HTTP
// server so that a test can assert which requests were made.
//
//   tess_test::ManifestBuilder manifest;
//   manifest.Add("a.ui", "a.exe", bytes, "1", "0", "0");
//   tess_test::ServerTree tree;
//   tree.AddPackage("/PACK/a.ui", "a.exe", bytes);
//   tree.SetManifest(manifest);           // "/PACK/tsman.ui" holding "tsman.cfg"
//   tree.Expect(server, "/PACK/tsman.ui");
//   tree.Expect(server, "/PACK/a.ui");    // anything not expected is a failure
#pragma once
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"
#include "http_server.h"

namespace tess_test {

// The bytes of a package whose one entry is `entryName` (a plain file name of
// 1 to 23 characters) holding `bytes`. Made with NqPackUI in a folder of its
// own (the packer's work file lands there); fails the test when packing fails.
std::string MakePackage(const std::string& entryName, const std::string& bytes);

// The package with its identification block naming `storedName` instead (at
// most 23 characters): a package no packer would write, for hostile names.
std::string WithStoredName(std::string package, const std::string& storedName);
// The package with one byte of its body changed: it still identifies as a
// package, but its checksum no longer holds.
std::string Damaged(std::string package);

// CRC-32 of `bytes` as "%08X", as the manifest carries it.
std::string Crc32Text(const std::string& bytes);

// The text of a manifest, "tsman.cfg": section [FILE] with one line per file.
class ManifestBuilder {
 public:
  // package=target,<CRC of content>,destType,value,category,0,<size of content>
  ManifestBuilder& Add(const std::string& package, const std::string& target, const std::string& content,
                       const std::string& destType, const std::string& value, const std::string& category);
  // The same line for the file at `path` as it is (CRC-32 and size read from
  // it): no copy of the bytes is made, which counts for thousands of files.
  ManifestBuilder& AddFile(const std::string& package, const std::string& target, const std::string& path,
                           const std::string& destType, const std::string& value, const std::string& category);
  // A line as given (for lines that break the format).
  ManifestBuilder& AddLine(const std::string& line);
  std::string Text() const;

 private:
  ManifestBuilder& AddWith(const std::string& package, const std::string& target, const std::string& crc,
                           unsigned long long size, const std::string& destType, const std::string& value,
                           const std::string& category);
  std::vector<std::string> lines_;
};

// The files of an update server, kept in memory and written under folder()
// (request path "/PACK/a.ui" -> "<folder>\PACK\a.ui").
class ServerTree {
 public:
  ServerTree();
  // A package of `entryName` with `bytes`, served at `requestPath`.
  void AddPackage(const std::string& requestPath, const std::string& entryName, const std::string& bytes);
  // Any bytes served at `requestPath` (not a package, damaged packages ...).
  void AddFile(const std::string& requestPath, const std::string& bytes);
  // The manifest packed as "/PACK/tsman.ui" with the entry "tsman.cfg".
  void SetManifest(const ManifestBuilder& manifest);

  // The bytes served at `requestPath`; fails the test for an unknown path.
  const std::string& Bytes(const std::string& requestPath) const;
  // Every request path of the tree, in order.
  std::vector<std::string> RequestPaths() const;
  const std::string& folder() const { return folder_.path(); }

  // Lets `server` answer `requestPath` with its bytes (200), as often as `times` says.
  void Expect(tess_http::HttpServer& server, const std::string& requestPath,
              tess_http::HttpServer::Times times = tess_http::HttpServer::Times::kOnce) const;
  // Every file of the tree expected exactly once.
  void ExpectAll(tess_http::HttpServer& server) const;

 private:
  TempDir folder_{"server-tree"};
  std::map<std::string, std::string> files_;
};

}  // namespace tess_test
