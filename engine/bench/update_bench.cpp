// Update benchmarks under Wine, each beside a baseline measured in the same
// run over the same files on the same loopback server, the median of three
// rounds each:
//   - a no-op update (engine files included) and NqIsExistUpdate over 1,000
//     and over 10,000 current files of 8 KiB and 8 current engine files,
//     against the fetches of the engine descriptor, the product configuration
//     and the manifest plus NqMakeCRC32 over every installed file (goal:
//     within 1.1x); and the time per file at 10,000 files beside the time per
//     file at 1,000 (goal: within 1.2x, the cost grows linearly);
//   - a first install of 200 packages of 64 KiB and one of 200 MiB, against a
//     bare URLDownloadToFileA loop over the same packages (goal: within 1.1x),
//     and the peak working set of the same install in a process of its own
//     (timed_engine_run.exe; goal: at most 64 MiB).
// Prints one row per figure (below). Not a test: `make bench` runs it
// (scripts/bench-engine); nothing here fails on time.
//
// A row is one line of tab-separated fields, which scripts/bench-engine puts
// in its table:
//   row NAME BASELINE MEASURED RATIO GOAL VERDICT
//
// The server is the harness's own, or a web server of the caller's choice:
// with TESS_BENCH_SERVER_URL (its base URL) and TESS_BENCH_SERVER_ROOT (the
// folder it serves, as a Windows path) the files are written into that folder
// and fetched from that URL, which the trusted-server policy then names.
#include <gtest/gtest.h>
#include <urlmon.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "fixtures.h"
#include "nqbundle.h"
#include "proc_address.h"
#include "process_helper.h"
#include "scoped_handle.h"
#include "server_tree.h"
#include "update_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr double kQueryGoal = 1.1;         // no-op update and NqIsExistUpdate beside the baseline
constexpr double kLinearGoal = 1.2;        // time per file at 10,000 beside 1,000
constexpr double kFirstInstallGoal = 1.1;  // first install beside the bare loop
constexpr double kPeakGoalMiB = 64;        // the engine's peak working set in the first install

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One row of the table (see the head of this file).
void Row(const std::string& name, const std::string& baseline, const std::string& measured, const std::string& ratio,
         const std::string& goal, bool met) {
  std::printf("row\t%s\t%s\t%s\t%s\t%s\t%s\n", name.c_str(), baseline.c_str(), measured.c_str(), ratio.c_str(),
              goal.c_str(), met ? "ok" : "ABOVE GOAL");
  std::fflush(stdout);
}

// A row of two times and their ratio against `goal`.
void RatioRow(const std::string& name, double baseline, double measured, double goal, const char* unit = "s",
              double scale = 1) {
  const double ratio = measured / baseline;
  const std::string format = std::string("%.3f ") + unit;
  Row(name, Format(format.c_str(), baseline * scale), Format(format.c_str(), measured * scale),
      Format("%.2fx", ratio), Format("<=%.2fx", goal), ratio <= goal);
}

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

// What timed_engine_run.exe reported of one NqHTTPDownload in its own process.
struct ChildRun {
  int result = -1;
  double seconds = 0;
  double peakBefore = 0;  // bytes
  double peakAfter = 0;
};

ChildRun RunInOwnProcess(const std::string& url, const std::string& installDir) {
  tess_test::ProcessOptions options;
  options.capture_output = true;
  const tess_test::RunResult run = tess_test::RunProcess(tess_test::ExecutableDir() + "\\timed_engine_run.exe",
                                                         {url, installDir}, options, 30 * 60 * 1000);
  EXPECT_TRUE(run.started) << run.error;
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(0u, run.exit_code) << run.output;
  ChildRun child;
  for (const std::string& line : run.OutputLines()) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "result") fields >> child.result;
    if (key == "seconds") fields >> child.seconds;
    if (key == "peak_before") fields >> child.peakBefore;
    if (key == "peak_after") fields >> child.peakAfter;
  }
  return child;
}

// URLDownloadToFileA of "<base><path>" into `file`, the cached copy dropped first.
HRESULT BareFetch(const std::string& base, const std::string& path, const std::string& file) {
  const std::string url = base + path;
  DeleteUrlCacheEntryA(url.c_str());  // Wine's cache keeps every transfer otherwise
  return URLDownloadToFileA(nullptr, url.c_str(), file.c_str(), 0, nullptr);
}

std::string UpdateValue() { return update_test::UpdateValue(); }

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

// "10,000" for 10000.
std::string Count(int n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A suite installed current: every file's path (engine files first) and the
// engine side it was published with.
struct CurrentSuite {
  BenchInstall install;
  std::vector<std::string> installed;
  update_test::EngineTree engineTree;
};

// Medians of the rounds over one current suite.
struct QueryTimes {
  double baseline = 0;
  double noOp = 0;
  double exist = 0;
};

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

  // Serves what the tree holds at `paths`, as often as asked.
  void Serve(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      if (externalUrl_.empty())
        server_.tree().Expect(server_.http(), path, tess_http::HttpServer::Times::kAnyNumber);
      else
        WriteServedFile(externalRoot_, path, server_.tree().Bytes(path));
    }
  }

  // Publishes `files` (target name -> bytes) as "/PACK/<name>.ui" with their
  // manifest; fills packages_.
  void Publish(const std::vector<std::pair<std::string, std::string>>& files) {
    tess_test::ManifestBuilder manifest;
    for (const auto& f : files) {
      const std::string package = f.first + ".ui";
      server_.tree().AddPackage("/PACK/" + package, f.first, f.second);
      manifest.Add(package, f.first, f.second, "1", "-", "0");
      packages_.push_back("/PACK/" + package);
    }
    server_.tree().SetManifest(manifest);
    std::vector<std::string> paths = packages_;
    paths.push_back("/PACK/tsman.ui");
    Serve(paths);
  }

  // `count` files of 8 KiB named "<prefix>N.dat" and 8 engine files of 4 KiB,
  // written into a fresh install folder as the manifest and the product
  // configuration describe them, so that an update finds every file
  // current. Only the manifest and the engine side are served: nothing else
  // is ever asked for. One untimed update warms the caches.
  void InstallCurrentSuite(int count, const std::string& prefix, CurrentSuite* suite) {
    server_.http().Clear();
    tess_test::ManifestBuilder manifest;
    for (int i = 0; i < count; ++i) {
      const std::string name = prefix + std::to_string(i) + ".dat";
      suite->installed.push_back(suite->install.dir.Join(name));
      ASSERT_TRUE(tess_test::WriteFileBytes(suite->installed.back(), RandomBytes(8 * 1024, i)));
      manifest.AddFile(prefix + std::to_string(i) + ".ui", name, suite->installed.back(), "1", "-", "0");
    }
    server_.tree().SetManifest(manifest);
    for (int i = 0; i < 8; ++i) {
      const std::string name = "engine" + std::to_string(i) + ".dll";
      const std::string bytes = RandomBytes(4096, 1000 + i);
      suite->engineTree.Add("engine" + std::to_string(i) + ".ui", name, bytes);
      suite->installed.insert(suite->installed.begin() + i, suite->install.dir.Join(name));
      ASSERT_TRUE(tess_test::WriteFileBytes(suite->installed[i], bytes));
    }
    suite->engineTree.Version("1.0");
    suite->engineTree.Publish(server_.tree());
    Serve({"/PACK/tsman.ui", update_test::EngineTree::DescriptorPath(), suite->engineTree.ProductPath()});
    const std::string base = url();
    const std::string engineUrl = base + "/engine";
    info_.Reset({{"UrlEngine", engineUrl.c_str()}, {"URL", base.c_str()}, {"Process", "TRUE"}, {"DownMsg", "FALSE"}});
    double seconds = 0;
    ASSERT_EQ(1, TimedDownload(url(), suite->install.dir.path(), &seconds)) << "warm-up update";
    ASSERT_EQ("FALSE", UpdateValue()) << "every file was current";
  }

  // The baseline of the no-op update and the availability query: the engine
  // descriptor, the product configuration and the manifest fetched once, and
  // the CRC of every installed file.
  double BaselineSeconds(const CurrentSuite& suite, const tess_test::TempDir& fetched, NqMakeCRC32Proc crc) {
    const auto start = Clock::now();
    EXPECT_EQ(S_OK, BareFetch(url(), update_test::EngineTree::DescriptorPath(), fetched.Join("engine.ui")));
    EXPECT_EQ(S_OK, BareFetch(url(), suite.engineTree.ProductPath(), fetched.Join("tsprod.ui")));
    EXPECT_EQ(S_OK, BareFetch(url(), "/PACK/tsman.ui", fetched.Join("tsman.ui")));
    for (const std::string& path : suite.installed) crc(path.c_str());
    return Seconds(start);
  }

  // The medians of kRounds rounds of the baseline, a no-op update and an
  // availability query over a current suite of `count` files.
  QueryTimes MeasureQueries(int count, const std::string& prefix) {
    CurrentSuite suite;
    InstallCurrentSuite(count, prefix, &suite);
    tess::ScopedLibrary packer(LoadLibraryA("nqbundle.dll"));
    EXPECT_TRUE(packer);
    const auto crc = tess::ProcAddress<NqMakeCRC32Proc>(packer.get(), "NqMakeCRC32");
    EXPECT_TRUE(crc);
    if (!crc) return {};
    tess_test::TempDir fetched(prefix + "-bench");
    std::vector<double> baseline, noOp, exist;
    for (int round = 0; round < kRounds; ++round) {
      baseline.push_back(BaselineSeconds(suite, fetched, crc));
      double seconds = 0;
      EXPECT_EQ(1, TimedDownload(url(), suite.install.dir.path(), &seconds));
      EXPECT_EQ("FALSE", UpdateValue()) << "every file was current";
      noOp.push_back(seconds);
      EXPECT_EQ(0, TimedExistCheck(suite.install.dir.path(), &seconds)) << "every file is current";
      exist.push_back(seconds);
    }
    return {Median(baseline), Median(noOp), Median(exist)};
  }

  const std::string externalUrl_ = Environment("TESS_BENCH_SERVER_URL");
  const std::string externalRoot_ = Environment("TESS_BENCH_SERVER_ROOT");
  update_test::UpdateServer server_;
  std::unique_ptr<engine_test::TrustedServerPolicy> externalPolicy_;
  engine_test::UninstallEntryCleanup uninstall_;
  engine_test::InfoRecord info_;
  std::vector<std::string> packages_;
};

TEST_F(UpdateBench, NoOpUpdateAndAvailabilityQueryOverCurrentSuites) {
  const int small = 1000, large = 10000;
  const QueryTimes atSmall = MeasureQueries(small, "s");
  const QueryTimes atLarge = MeasureQueries(large, "f");
  for (const auto& [count, times] : {std::make_pair(small, atSmall), std::make_pair(large, atLarge)}) {
    const std::string files = Count(count) + " current files of 8 KiB";
    RatioRow("no-op update, " + files, times.baseline, times.noOp, kQueryGoal);
    RatioRow("NqIsExistUpdate, " + files, times.baseline, times.exist, kQueryGoal);
  }
  // Per file, in milliseconds: the larger suite beside the smaller.
  RatioRow("no-op update, time per file at 10,000 (beside 1,000)", atSmall.noOp / small, atLarge.noOp / large,
           kLinearGoal, "ms", 1000);
  RatioRow("NqIsExistUpdate, time per file at 10,000 (beside 1,000)", atSmall.exist / small,
           atLarge.exist / large, kLinearGoal, "ms", 1000);
}

TEST_F(UpdateBench, FirstInstallOf200SmallPackagesAndOneLarge) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 200; ++i) files.emplace_back("p" + std::to_string(i) + ".dat", RandomBytes(64 * 1024, i));
  files.emplace_back("large.dat", RandomBytes(200u * 1024 * 1024, 7));
  Publish(files);
  std::vector<double> engine, baseline, peakBefore, peakAfter;
  for (int round = 0; round < kRounds; ++round) {
    {
      BenchInstall bare;
      const auto start = Clock::now();
      for (const std::string& path : packages_)
        ASSERT_EQ(S_OK, BareFetch(url(), path, bare.dir.Join(path.substr(6))));
      baseline.push_back(Seconds(start));
    }
    {
      BenchInstall install;
      double seconds = 0;
      ASSERT_EQ(1, TimedDownload(url(), install.dir.path(), &seconds));
      ASSERT_EQ("TRUE", UpdateValue());
      engine.push_back(seconds);
    }
    // The same install once more in a process of its own, for its memory:
    // this process holds the served files.
    BenchInstall install;
    const ChildRun run = RunInOwnProcess(url(), install.dir.path());
    ASSERT_EQ(1, run.result);
    peakBefore.push_back(run.peakBefore);
    peakAfter.push_back(run.peakAfter);
  }
  RatioRow("first install, 200 x 64 KiB + 200 MiB", Median(baseline), Median(engine), kFirstInstallGoal);
  // Beside it: the same process's peak before the engine was loaded (the
  // program and Wine's own share).
  const double mib = 1024.0 * 1024.0;
  const double peak = Median(peakAfter) / mib;
  Row("peak working set, 200 MiB first install", Format("%.1f MiB", Median(peakBefore) / mib),
      Format("%.1f MiB", peak), "-", Format("<=%.0f MiB", kPeakGoalMiB), peak <= kPeakGoalMiB);
}

}  // namespace
