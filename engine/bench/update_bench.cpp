// Update benchmarks under Wine, each beside a baseline measured in the same
// run over the same files on the same loopback server:
//   - a no-op update (engine files included) and NqIsExistUpdate, each over
//     1,000 small current files and 8 current engine files, against the
//     fetches of the engine descriptor, the product configuration and the
//     manifest plus NqMakeCRC32 over every installed file (goal: within 1.5x);
//   - a first install of 200 packages of 64 KiB and one of 200 MiB, against a
//     bare URLDownloadToFileA loop over the same packages (goal: within 1.3x).
// Prints one line per benchmark with both times and the ratio. Not a test:
// `make bench` runs it (scripts/bench-engine); nothing here fails on time.
//
// The server is the harness's own, or a web server of the caller's choice:
// with TESS_BENCH_SERVER_URL (its base URL) and TESS_BENCH_SERVER_ROOT (the
// folder it serves, as a Windows path) the files are written into that folder
// and fetched from that URL, which the trusted-server policy then names.
#include <gtest/gtest.h>
#include <urlmon.h>
#include <wininet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "fixtures.h"
#include "nqbundle.h"
#include "proc_address.h"
#include "scoped_handle.h"
#include "server_tree.h"
#include "update_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A fresh install directory on the drive Wine maps to the build tree.
struct BenchInstall {
  tess_test::TempDir dir{"update-bench"};
};

// One update as a caller makes it: load the engine, call NqHTTPDownload once,
// free it. No debug capture or box watcher runs beside it (messages are off).
int TimedDownload(const std::string& url, const std::string& installDir, double* seconds) {
  const auto start = Clock::now();
  int result = 0;
  {
    engine_test::EngineLibrary engine;
    if (engine.loaded()) result = engine.Download(url.c_str(), installDir.c_str(), 0);
  }
  *seconds = Seconds(start);
  return result;
}

// One availability query as a caller makes it: load, call NqIsExistUpdate, free.
int TimedExistCheck(const std::string& installDir, double* seconds) {
  const auto start = Clock::now();
  int result = -1;
  {
    engine_test::EngineLibrary engine;
    if (engine.loaded()) result = engine.IsExistUpdate(nullptr, installDir.c_str());
  }
  *seconds = Seconds(start);
  return result;
}

// URLDownloadToFileA of "<base><path>" into `file`, the cached copy dropped first.
HRESULT BareFetch(const std::string& base, const std::string& path, const std::string& file) {
  const std::string url = base + path;
  DeleteUrlCacheEntryA(url.c_str());  // Wine's cache keeps every transfer otherwise
  return URLDownloadToFileA(nullptr, url.c_str(), file.c_str(), 0, nullptr);
}

std::string UpdateValue() { return update_test::UpdateValue(); }

void Report(const char* name, double engine, double baseline, double goal) {
  const double ratio = engine / baseline;
  std::printf("%-44s engine %8.3f s   baseline %8.3f s   ratio %5.2fx (goal %.2fx)%s\n", name, engine, baseline,
              ratio, goal, ratio <= goal ? "" : "  ABOVE GOAL");
  std::fflush(stdout);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Writes `bytes` to `root` + `requestPath` ("/PACK/a.ui" -> "<root>\PACK\a.ui").
void WriteServedFile(const std::string& root, const std::string& requestPath, const std::string& bytes) {
  std::string path = root;
  for (char c : requestPath) {
    if (c == '/') {
      CreateDirectoryA(path.c_str(), nullptr);
      path += '\\';
    } else {
      path += c;
    }
  }
  ASSERT_TRUE(tess_test::WriteFileBytes(path, bytes)) << path;
}

class UpdateBench : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!externalUrl_.empty()) {
      ASSERT_FALSE(externalRoot_.empty()) << "TESS_BENCH_SERVER_URL needs TESS_BENCH_SERVER_ROOT";
      externalPolicy_.reset(new engine_test::TrustedServerPolicy({externalUrl_}, {}));
    }
    info_.Reset({{"UrlEngine", (url() + "/engine").c_str()}, {"DownMsg", "FALSE"}});
  }
  // The base URL the benchmark fetches from.
  std::string url() const { return externalUrl_.empty() ? server_.url() : externalUrl_; }

  // Publishes `files` (target name -> bytes) as "/PACK/<name>.ui", each served
  // as often as asked.
  void Publish(const std::vector<std::pair<std::string, std::string>>& files) {
    tess_test::ManifestBuilder manifest;
    for (const auto& f : files) {
      const std::string package = f.first + ".ui";
      server_.tree().AddPackage("/PACK/" + package, f.first, f.second);
      manifest.Add(package, f.first, f.second, "1", "-", "0");
      packages_.push_back("/PACK/" + package);
    }
    server_.tree().SetManifest(manifest);
    if (!externalUrl_.empty()) {
      WriteServedFile(externalRoot_, "/PACK/tsman.ui", server_.tree().Bytes("/PACK/tsman.ui"));
      for (const std::string& path : packages_) WriteServedFile(externalRoot_, path, server_.tree().Bytes(path));
      return;
    }
    server_.tree().Expect(server_.http(), "/PACK/tsman.ui", tess_http::HttpServer::Times::kAnyNumber);
    for (const std::string& path : packages_)
      server_.tree().Expect(server_.http(), path, tess_http::HttpServer::Times::kAnyNumber);
  }

  // Publishes `engineTree` (its descriptor, product configuration and the
  // first `files` engine packages) beside the suite, and lets the session
  // update engine files (Info "Process").
  void PublishEngineFiles(const update_test::EngineTree& engineTree, size_t files) {
    engineTree.Publish(server_.tree());
    std::vector<std::string> paths = {update_test::EngineTree::DescriptorPath(), engineTree.ProductPath()};
    for (size_t i = 0; i < files; ++i) paths.push_back(engineTree.PackagePath(i));
    for (const std::string& path : paths) {
      if (externalUrl_.empty())
        server_.tree().Expect(server_.http(), path, tess_http::HttpServer::Times::kAnyNumber);
      else
        WriteServedFile(externalRoot_, path, server_.tree().Bytes(path));
    }
    const std::string base = url();
    const std::string engineUrl = base + "/engine";
    info_.Reset({{"UrlEngine", engineUrl.c_str()}, {"URL", base.c_str()}, {"Process", "TRUE"}, {"DownMsg", "FALSE"}});
  }

  // 1,000 small files named "<prefix>N.dat" and 8 engine files, published and
  // installed current in `install`. Fills `files` and `engineFiles`.
  void InstallCurrentSuite(const std::string& prefix, const BenchInstall& install,
                           std::vector<std::pair<std::string, std::string>>* files,
                           std::vector<std::string>* engineFiles, update_test::EngineTree* engineTree) {
    for (int i = 0; i < 1000; ++i) files->emplace_back(prefix + std::to_string(i) + ".dat", RandomBytes(512, i));
    Publish(*files);
    for (int i = 0; i < 8; ++i) {
      const std::string name = "engine" + std::to_string(i) + ".dll";
      engineTree->Add("engine" + std::to_string(i) + ".ui", name, RandomBytes(4096, 1000 + i));
      engineFiles->push_back(name);
    }
    engineTree->Version("1.0");
    PublishEngineFiles(*engineTree, engineFiles->size());
    ASSERT_EQ(1, update_test::RunDownload(url(), install.dir.path()).result) << "first install";
  }

  // The baseline of the no-op update and the availability query: the engine
  // descriptor, the product configuration and the manifest fetched once, and
  // the CRC of every installed file.
  double BaselineSeconds(const BenchInstall& install, const tess_test::TempDir& fetched,
                         const update_test::EngineTree& engineTree,
                         const std::vector<std::pair<std::string, std::string>>& files,
                         const std::vector<std::string>& engineFiles, NqMakeCRC32Proc crc) {
    const auto start = Clock::now();
    EXPECT_EQ(S_OK, BareFetch(url(), update_test::EngineTree::DescriptorPath(), fetched.Join("engine.ui")));
    EXPECT_EQ(S_OK, BareFetch(url(), engineTree.ProductPath(), fetched.Join("tsprod.ui")));
    EXPECT_EQ(S_OK, BareFetch(url(), "/PACK/tsman.ui", fetched.Join("tsman.ui")));
    for (const std::string& name : engineFiles) crc(install.dir.Join(name).c_str());
    for (const auto& f : files) crc(install.dir.Join(f.first).c_str());
    return Seconds(start);
  }

  // Installs a current suite (InstallCurrentSuite) and reports `measure`
  // (seconds of one engine call over the installation) beside BaselineSeconds,
  // the best of three rounds each.
  void CompareWithConfigurationFetches(const std::string& prefix, const char* name,
                                       const std::function<double(const BenchInstall&)>& measure) {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> engineFiles;
    update_test::EngineTree engineTree;
    BenchInstall install;
    InstallCurrentSuite(prefix, install, &files, &engineFiles, &engineTree);
    tess::ScopedLibrary packer(LoadLibraryA("nqbundle.dll"));
    ASSERT_TRUE(packer);
    const auto crc = tess::ProcAddress<NqMakeCRC32Proc>(packer.get(), "NqMakeCRC32");
    ASSERT_TRUE(crc);
    tess_test::TempDir fetched(prefix + "-bench");
    double engine = 1e9, baseline = 1e9;
    for (int round = 0; round < 3; ++round) {
      baseline = std::min(baseline, BaselineSeconds(install, fetched, engineTree, files, engineFiles, crc));
      engine = std::min(engine, measure(install));
    }
    Report(name, engine, baseline, 1.5);
  }

  const std::string externalUrl_ = Environment("TESS_BENCH_SERVER_URL");
  const std::string externalRoot_ = Environment("TESS_BENCH_SERVER_ROOT");
  update_test::UpdateServer server_;
  std::unique_ptr<engine_test::TrustedServerPolicy> externalPolicy_;
  engine_test::UninstallEntryCleanup uninstall_;
  engine_test::InfoRecord info_;
  std::vector<std::string> packages_;
};

TEST_F(UpdateBench, NoOpUpdateOfAThousandCurrentFiles) {
  CompareWithConfigurationFetches("f", "no-op update, 1,000 current files", [this](const BenchInstall& install) {
    double seconds = 0;
    EXPECT_EQ(1, TimedDownload(url(), install.dir.path(), &seconds));
    EXPECT_EQ("FALSE", UpdateValue()) << "every file was current";
    return seconds;
  });
}

TEST_F(UpdateBench, AvailabilityQueryOverAThousandCurrentFiles) {
  CompareWithConfigurationFetches("q", "NqIsExistUpdate, 1,000 current files", [](const BenchInstall& install) {
    double seconds = 0;
    EXPECT_EQ(0, TimedExistCheck(install.dir.path(), &seconds)) << "every file is current";
    return seconds;
  });
}

TEST_F(UpdateBench, FirstInstallOf200SmallPackagesAndOneLarge) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 200; ++i) files.emplace_back("p" + std::to_string(i) + ".dat", RandomBytes(64 * 1024, i));
  files.emplace_back("large.dat", RandomBytes(200u * 1024 * 1024, 7));
  Publish(files);
  double engine = 1e9, baseline = 1e9;
  for (int round = 0; round < 2; ++round) {
    BenchInstall bare;
    auto start = Clock::now();
    for (const std::string& path : packages_) {
      const std::string packageUrl = url() + path;
      DeleteUrlCacheEntryA(packageUrl.c_str());  // Wine's cache keeps every transfer otherwise
      ASSERT_EQ(S_OK, URLDownloadToFileA(nullptr, packageUrl.c_str(), bare.dir.Join(path.substr(6)).c_str(), 0, nullptr));
    }
    baseline = std::min(baseline, Seconds(start));

    BenchInstall install;
    double seconds = 0;
    ASSERT_EQ(1, TimedDownload(url(), install.dir.path(), &seconds));
    engine = std::min(engine, seconds);
    ASSERT_EQ("TRUE", UpdateValue());
  }
  Report("first install, 200 x 64 KiB + 200 MiB", engine, baseline, 1.3);
}

}  // namespace
