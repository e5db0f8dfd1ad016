// What the engine's update tests share: an update server on 127.0.0.1 serving
// a server tree and trusted by policy, one NqHTTPDownload call with its debug
// lines, boxes and "Update" value, files in the prefix's Windows and system
// folders that are removed again, and the stand-in unzip plug-in.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "http_server.h"
#include "server_tree.h"
#include "ui_helper.h"

namespace update_test {

constexpr char kText106[] =
    "An error is occured while the update is initiating. Please delete [Tessarin Suite], and re-install it.";
constexpr char kText107[] = "Can not download the file from the web server. Please try again later.";
constexpr char kText108[] =
    "An error is occured while the file is being copied. Please check the access level to 'Program files' "
    "folder.";

std::string WindowsDir();
// "Update" of the Info record, "(none)" when it is missing.
std::string UpdateValue();

// An HTTP server trusted as update and engine server (its base URL and
// "<base>/engine") for the lifetime of the object, with a tree to serve.
class UpdateServer {
 public:
  UpdateServer();
  tess_http::HttpServer& http() { return server_; }
  tess_test::ServerTree& tree() { return tree_; }
  std::string url() const { return server_.base_url(); }
  std::string engineUrl() const { return server_.base_url() + "/engine"; }

 private:
  tess_http::HttpServer server_;
  tess_test::ServerTree tree_;
  engine_test::TrustedServerPolicy policy_;
};

// What one call of NqHTTPDownload did.
struct DownloadRun {
  int result = -1;
  std::vector<std::string> lines;             // debug lines of the call
  std::vector<tess_test::SeenDialog> boxes;   // boxes shown (each answered "OK")
  std::string update;                         // "Update" afterwards
  bool packerLoadedAfter = true;              // nqbundle.dll still in the process afterwards
  bool unzipLoadedAfter = true;               // Tsexpand.dll or Nqexpand.dll still in it
};

// Loads TsfetchV.dll afresh, calls NqHTTPDownload(url, installDir, 0) and
// frees it again.
DownloadRun RunDownload(const std::string& url, const std::string& installDir);
// The same with NqHTTPCopyDown.
DownloadRun RunCopyDown(const std::string& url, const std::string& installDir);

// The sections of "<installDir>\tspend.cfg" in file order, each as
// "[N] FROM -> TO".
std::vector<std::string> PendingMoves(const std::string& installDir);

// The engine side of an update server, served under "/engine" (the engine
// URL of UpdateServer): "engine.ui" holding "engine.cfg", the product
// configuration "CONFIG/<name>" holding "tsprod.cfg" with one [ENGINE] line
// per engine file (real CRC and size), and each file's package at
// "/engine/<server folder>/<package>".
class EngineTree {
 public:
  // engine.cfg's [UPDATE] Version; none when never called.
  EngineTree& Version(const std::string& version);
  // engine.cfg's [PRODUCT] "Tessarin Suite"; none (so "tsprod.ui") when never called.
  EngineTree& ProductName(const std::string& name);
  // package=target,<CRC>,0,folder,0,<size>, and the package on the server.
  EngineTree& Add(const std::string& package, const std::string& target, const std::string& content,
                  const std::string& folder = "ENGINE");
  // A line as given (nothing served for it).
  EngineTree& AddLine(const std::string& line);

  std::string EngineCfg() const;
  std::string ProductCfg() const;
  // Request paths: "/engine/engine.ui", "/engine/CONFIG/<name>", and of the
  // package of file i (in the order added, AddLine not counted).
  static std::string DescriptorPath() { return "/engine/engine.ui"; }
  std::string ProductPath() const;
  std::string PackagePath(size_t i) const;
  // Adds the three kinds of files to `tree`.
  void Publish(tess_test::ServerTree& tree) const;

 private:
  struct File {
    std::string package, target, content, folder;
  };
  std::string version_;
  bool hasVersion_ = false;
  std::string productName_;
  std::vector<File> files_;
  std::vector<std::string> lines_;
};

// "EngineVer" under the suite's key, raw: "(none)" when missing, else its
// bytes with the type's terminating zero shown as "\0".
std::string EngineVersionValue();

// "EngineVer" holding `value` (none when null) for the lifetime of the
// object; removed afterwards.
class ScopedEngineVersion {
 public:
  explicit ScopedEngineVersion(const char* value);
  ~ScopedEngineVersion();
  ScopedEngineVersion(const ScopedEngineVersion&) = delete;
  ScopedEngineVersion& operator=(const ScopedEngineVersion&) = delete;
};

// The file at `path`, holding `content` (none when null), for the lifetime
// of the object; afterwards the file that was there before is put back, or
// the path is left empty.
class ScopedFile {
 public:
  ScopedFile(std::string path, const char* content);
  ~ScopedFile();
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool hadFile_ = false;
  std::string saved_;
};

// A small skin archive whose entries all lie in `folder` ("skin" or "tsskin"):
// a stored and a deflated entry, as the skin check accepts it.
std::string SkinArchive(const std::string& folder);

// The stand-in unzip plug-in (unzip_probe.dll), copied to `path` for the
// lifetime of the object.
class UnzipProbe : public ScopedFile {
 public:
  explicit UnzipProbe(const std::string& path);
};

}  // namespace update_test
