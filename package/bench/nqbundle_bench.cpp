// nqbundle against zlib alone on the same bytes: NqMakeCRC32 / crc32,
// NqPackUI / compress, NqUnpackUI / uncompress, on files of 1 MiB and 256 MiB
// of compressible text and of incompressible bytes; the package checksum and
// the scramble alone; the peak memory of packing and unpacking. Files live in
// TESS_BENCH_DIR, else TMPDIR, else /tmp: files the system has cached, so
// that the library's own cost shows rather than the disk's.
//
//   nqbundle_bench [benchmark options]     run and print the summary
//   nqbundle_bench --peak pack|unpack IN OUT   (internal) one call, prints peak KiB
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "body_scramble.h"
#include "nqbundle.h"
#include "package_checksum.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
// The two file sizes and two data kinds; each pair makes one data set, and their names appear in
// every benchmark name that PrintSummary looks up.
const size_t kSizes[] = {1 * kMiB, 256 * kMiB};
const char* const kKinds[] = {"text", "random"};

// The temporary folder from PickFolder, holding every data file, package, output and peak.txt; it
// stays empty in a --peak child, which works in its input's folder instead.
std::string g_dir;

std::string SizeName(size_t size) { return std::to_string(size / kMiB) + "MiB"; }

// Text with words of a skewed vocabulary, numbers and line breaks: zlib
// shrinks it to about 40 %, like configuration files and logs.
std::vector<uint8_t> MakeText(size_t size) {
  // A fixed seed, so every run benchmarks the same text.
  std::mt19937_64 rng(1);
  std::vector<std::string> words;
  for (int i = 0; i < 2000; ++i) {
    std::string w;
    const int length = 2 + static_cast<int>(rng() % 9);
    for (int j = 0; j < length; ++j) w += static_cast<char>('a' + rng() % 26);
    words.push_back(w);
  }
  std::vector<uint8_t> text;
  text.reserve(size + 32);
  while (text.size() < size) {
    const uint64_t r = rng();
    // With q = r % 2000 the index is q*q/2000, so half the draws (q below 1000) land among the
    // first 500 words, and q = 1999 gives index 1998.
    const std::string& w = words[(r % 2000) * (r % 2000) / 2000];
    text.insert(text.end(), w.begin(), w.end());
    // One draw in 16 each gives a line break, a comma or a full stop, otherwise a space; on p == 3
    // a number up to 99999 follows.
    const uint64_t p = rng() % 16;
    text.push_back(p == 0 ? '\n' : p == 1 ? ',' : p == 2 ? '.' : ' ');
    if (p == 3) {
      const std::string n = std::to_string(rng() % 100000) + " ";
      text.insert(text.end(), n.begin(), n.end());
    }
  }
  // The last word may overshoot by at most 17 bytes (a 10-letter word, separator, 5-digit number
  // and space), which fits in the 32 spare bytes reserved.
  text.resize(size);
  return text;
}

std::vector<uint8_t> MakeRandom(size_t size) {
  std::mt19937_64 rng(2);
  std::vector<uint8_t> bytes(size);
  // Only whole 8-byte words are filled; the vector starts zeroed, so a size not a multiple of 8
  // would leave its tail zero (both kSizes are multiples).
  for (size_t i = 0; i + 8 <= size; i += 8) {
    const uint64_t v = rng();
    std::memcpy(&bytes[i], &v, 8);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One data set: its bytes in memory, the same bytes in a file, its package,
// and what zlib makes of it.
struct DataSet {
  std::vector<uint8_t> bytes;
  std::string file;
  std::string package;
  std::vector<uint8_t> compressed;
  // True when zlib's output came out longer than the input, as it can for random bytes.
  bool stored = false;
};

// Filled lazily by Data and keyed as kind plus size name, such as "text1MiB", so a set exists only
// if some benchmark ran with it; the peak-memory part of PrintSummary relies on that.
std::map<std::string, std::unique_ptr<DataSet>> g_sets;

// Builds a set on first use, outside any timing: it generates the bytes, writes them to a file,
// packs that file with NqPackUI for the unpack benchmarks, and keeps zlib's compressed form for
// uncompress.
DataSet& Data(const std::string& kind, size_t size) {
  auto& sets = g_sets;
  const std::string key = kind + SizeName(size);
  auto& slot = sets[key];
  if (!slot) {
    slot = std::make_unique<DataSet>();
    slot->bytes = kind == "text" ? MakeText(size) : MakeRandom(size);
    slot->file = g_dir + "/" + key + ".dat";
    slot->package = g_dir + "/" + key + ".ui";
    WriteFile(slot->file, slot->bytes);
    if (NqPackUI(slot->file.c_str(), slot->package.c_str()) != 1) std::abort();
    // compressBound is zlib's worst case, so compress has room for any input; length goes in as
    // the room and comes back as the bytes written.
    slot->compressed.resize(compressBound(size));
    uLongf length = slot->compressed.size();
    compress(slot->compressed.data(), &length, slot->bytes.data(), size);
    slot->compressed.resize(length);
    slot->stored = length > size;
  }
  return *slot;
}

void Crc(benchmark::State& state, std::string kind, size_t size, bool library) {
  DataSet& d = Data(kind, size);
  for (auto _ : state) {
    uint32_t crc;
    // The library side reads the cached file, while zlib's side reads bytes already in memory;
    // crc32(0, nullptr, 0) gives zlib's starting value.
    if (library) crc = NqMakeCRC32(d.file.c_str());
    else crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), d.bytes.data(), static_cast<uInt>(size)));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The output goes to an empty place, as the engine's into its fresh work
// folder. (Replacing a file makes some file systems, ext4 among them, start
// writing the new one to disk at once: the disk's cost, not the library's.)
void RemoveUntimed(benchmark::State& state, const std::string& path) {
  state.PauseTiming();
  unlink(path.c_str());
  state.ResumeTiming();
}

void Pack(benchmark::State& state, std::string kind, size_t size, bool library) {
  DataSet& d = Data(kind, size);
  const std::string out = g_dir + "/packed.ui";
  std::vector<uint8_t> buffer(library ? 0 : size);
  if (!library) std::memset(buffer.data(), 0, size);  // touched once, as a reused buffer would be
  for (auto _ : state) {
    if (library) {
      RemoveUntimed(state, out);
      if (NqPackUI(d.file.c_str(), out.c_str()) != 1) state.SkipWithError("NqPackUI failed");
    } else {
      // compress into S bytes, as the packer does: incompressible data ends in Z_BUF_ERROR.
      uLongf length = size;
      // The return code goes to DoNotOptimize so that the call is kept; a Z_BUF_ERROR here is
      // expected and not checked.
      benchmark::DoNotOptimize(compress(buffer.data(), &length, d.bytes.data(), size));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void Unpack(benchmark::State& state, std::string kind, size_t size, bool library) {
  DataSet& d = Data(kind, size);
  const std::string out = g_dir + "/unpacked.dat";
  std::vector<uint8_t> buffer(library ? 0 : size);
  if (!library) std::memset(buffer.data(), 0, size);
  for (auto _ : state) {
    if (library) {
      RemoveUntimed(state, out);
      if (NqUnpackUI(d.package.c_str(), out.c_str()) != 1) state.SkipWithError("NqUnpackUI failed");
    } else {
      uLongf length = size;
      benchmark::DoNotOptimize(uncompress(buffer.data(), &length, d.compressed.data(), d.compressed.size()));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// A plain byte-at-a-time checksum loop set beside nqbundle::PackageChecksum. It packs up to four
// leading bytes little-endian, then applies one shift-and-XOR step per further byte. For the bytes
// 01 02 it returns 0x0201 at once.
uint32_t PlainChecksum(const uint8_t* d, size_t n) {
  if (n == 0) return 0;
  uint32_t h = 0;
  for (size_t i = 0; i < n && i < 4; ++i) h |= static_cast<uint32_t>(d[i]) << (8 * i);
  if (n <= 4) return h;
  h ^= nqbundle::kChecksumMixingConstant;
  for (size_t i = 4; i < n; ++i) h = h ^ (h << 1) ^ d[i];
  return h;
}

// Follows the rule stated in body_scramble.h literally, one overlapping 16-bit word per position.
// Byte i+1 takes lo(k_i) at step i and hi(k_{i+1}) at step i+1.
void PlainScramble(uint8_t* d, size_t n, uint16_t k, uint16_t s) {
  for (size_t i = 0; i + 1 < n; ++i) {
    uint16_t w = static_cast<uint16_t>(d[i] << 8 | d[i + 1]);
    w ^= k;
    d[i] = static_cast<uint8_t>(w >> 8);
    d[i + 1] = static_cast<uint8_t>(w);
    k = static_cast<uint16_t>(k + s);
  }
}

// Both checksum and scramble run on the random set of the given size.
void Checksum(benchmark::State& state, size_t size, bool plain) {
  DataSet& d = Data("random", size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(plain ? PlainChecksum(d.bytes.data(), size)
                                   : nqbundle::PackageChecksum(d.bytes.data(), size));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void Scramble(benchmark::State& state, size_t size, bool plain) {
  DataSet& d = Data("random", size);
  // Each pass scrambles the same buffer in place, so passes alternate between scrambled and
  // restored bytes; ClobberMemory keeps the writes from being dropped.
  for (auto _ : state) {
    if (plain) PlainScramble(d.bytes.data(), size, 0x1234, 0x5679);
    else nqbundle::ScrambleBody(d.bytes.data(), size, 0x1234, 0x5679);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Records each benchmark's seconds per iteration beside the usual console output.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Only per-iteration runs that finished without error are kept; aggregates such as means
      // over repetitions are left out.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        std::string name = run.benchmark_name();
        // UseRealTime adds "/real_time" to each name. Dropping it gives the names PrintSummary
        // builds, such as "pack/nqbundle/1MiB/text".
        const std::string suffix = "/real_time";
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
          name.resize(name.size() - suffix.size());
        }
        // With repetitions, the fastest: the least disturbed by whatever else runs.
        const double t = run.real_accumulated_time / static_cast<double>(run.iterations);
        auto it = seconds.find(name);
        if (it == seconds.end() || t < it->second) seconds[name] = t;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration by benchmark name, the smallest seen across repetitions.
  std::map<std::string, double> seconds;
};

// Runs one pack or unpack in a fresh process and gives its peak memory above
// where it started, in KiB (-1 when it could not be measured).
long PeakKiB(const char* operation, const std::string& in, const std::string& out) {
  // The child re-executes this program through /proc/self/exe, so it starts without the parent's
  // data sets in memory. A failed exec exits with 127 and reads as -1.
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/proc/self/exe", "nqbundle_bench", "--peak", operation, in.c_str(), out.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  std::ifstream result(g_dir + "/peak.txt");
  long kib = -1;
  result >> kib;
  // The value counts only when the child exited with 0, so a peak.txt left by an earlier call is
  // not reported for a failed one.
  return code == 0 ? kib : -1;
}

// Reads a line such as "VmRSS:   1234 kB". The prefix test finds the field, and atol skips the
// spaces and stops at " kB", giving 1234. Returns -1 when the field is absent.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

int PeakMode(char** argv) {
  const std::string operation = argv[2], in = argv[3], out = argv[4];
  const std::string dir = in.substr(0, in.find_last_of('/'));
  // The same working folder that main gives the parent, so NqPackUI's work file lands beside the
  // data.
  if (chdir(dir.c_str()) != 0) return 1;
  const long before = StatusKiB("VmRSS:");
  const int ok = operation == "pack" ? NqPackUI(in.c_str(), out.c_str()) : NqUnpackUI(in.c_str(), out.c_str());
  // VmHWM is the highest resident size the process has reached, so subtracting the size before the
  // call gives its growth: 3000 before and 70000 at peak report 67000 KiB.
  const long peak = StatusKiB("VmHWM:");
  std::ofstream(dir + "/peak.txt") << (peak - before) << "\n";
  return ok == 1 ? 0 : 1;
}

std::string Rate(double seconds, size_t size) {
  char text[32];
  // Decimal megabytes: 1 MiB in 1 ms gives 1048576 / 0.001 / 1e6, shown as 1049 MB/s.
  std::snprintf(text, sizeof(text), "%9.0f MB/s", static_cast<double>(size) / seconds / 1e6);
  return text;
}

// Prints one row per pair of timings found, skipping any whose nqbundle or zlib side did not run,
// for example when a benchmark filter left it out. Ratios under 1 mean nqbundle took less time.
void PrintSummary(const std::map<std::string, double>& t) {
  std::printf("\nSummary (MB/s over the file's bytes; ratio = nqbundle time / zlib time)\n\n");
  std::printf("%-34s %14s %14s %7s  %s\n", "operation", "nqbundle", "zlib alone", "ratio", "target");
  const struct {
    const char* name;
    const char* library;
    const char* zlib;
    const char* target;
  } pairs[] = {
      {"NqMakeCRC32 vs crc32", "crc/nqbundle", "crc/zlib", "<= 1.25"},
      {"NqPackUI vs compress", "pack/nqbundle", "pack/zlib", "<= 1.10"},
      {"NqUnpackUI vs uncompress", "unpack/nqbundle", "unpack/zlib", "<= 1.30 (text)"},
  };
  for (const auto& p : pairs) {
    for (size_t size : kSizes) {
      for (const char* kind : kKinds) {
        const std::string suffix = "/" + SizeName(size) + "/" + kind;
        const auto a = t.find(p.library + suffix), b = t.find(p.zlib + suffix);
        if (a == t.end() || b == t.end()) continue;
        const std::string row = std::string(p.name) + " " + SizeName(size) + " " + kind;
        std::string target = p.target;
        // For random bytes the unpack row's target is an absolute rate rather than a ratio.
        if (std::string(p.library) == "unpack/nqbundle" && std::string(kind) == "random") {
          target = ">= 2000 MB/s (stored)";
        }
        std::printf("%-34s %14s %14s %7.2f  %s\n", row.c_str(), Rate(a->second, size).c_str(),
                    Rate(b->second, size).c_str(), a->second / b->second, target.c_str());
      }
    }
  }
  for (const char* what : {"checksum", "scramble"}) {
    for (size_t size : kSizes) {
      const std::string suffix = "/" + SizeName(size);
      // Checksum and scramble rows set nqbundle beside the plain loops in this file instead of
      // zlib.
      const auto a = t.find(std::string(what) + "/nqbundle" + suffix), b = t.find(std::string(what) + "/plain-loop" + suffix);
      if (a == t.end() || b == t.end()) continue;
      const std::string row = std::string(what) + " " + SizeName(size) + " (beside the plain loop)";
      std::printf("%-34s %14s %14s %7.2f  %s\n", row.c_str(), Rate(a->second, size).c_str(),
                  Rate(b->second, size).c_str(), a->second / b->second, ">= 4000 MB/s");
    }
  }
  std::printf("\nPeak memory above the process's start (target: at most 3x the file)\n\n");
  for (size_t size : kSizes) {
    for (const char* kind : kKinds) {
      if (g_sets.count(kind + SizeName(size)) == 0) continue;  // not among the benchmarks run
      DataSet& d = Data(kind, size);
      // The outputs are removed first, so each child writes to an empty place as in the timed
      // runs.
      unlink((g_dir + "/peak.ui").c_str());
      unlink((g_dir + "/peak.dat").c_str());
      const long pack = PeakKiB("pack", d.file, g_dir + "/peak.ui");
      const long unpack = PeakKiB("unpack", d.package, g_dir + "/peak.dat");
      // KiB times 1024 over the file size: a 256 MiB file whose pack peaks at 524288 KiB shows
      // 2.0000x.
      std::printf("%-12s %-7s pack %8ld KiB (%.4fx)   unpack %8ld KiB (%.4fx)\n", SizeName(size).c_str(),
                  kind, pack, pack * 1024.0 / static_cast<double>(size), unpack,
                  unpack * 1024.0 / static_cast<double>(size));
    }
  }
}

std::string PickFolder() {
  std::string base;
  if (const char* dir = std::getenv("TESS_BENCH_DIR")) base = dir;
  else base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/nqbundle-bench-XXXXXX";
  // mkdtemp replaces the XXXXXX in place and creates the folder, so each run gets a fresh one.
  if (mkdtemp(&pattern[0]) == nullptr) {
    std::perror("nqbundle_bench: cannot make a folder");
    std::exit(1);
  }
  return pattern;
}

// Registered with atexit only after the folder exists, so it runs when main returns or exit is
// called later. It never runs in a --peak child, which returns before registration.
void RemoveFolder() {
  const std::string command = "rm -rf '" + g_dir + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", g_dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before anything else, so the child neither makes a folder nor registers its removal.
  if (argc == 5 && std::strcmp(argv[1], "--peak") == 0) return PeakMode(argv);
  g_dir = PickFolder();
  std::atexit(RemoveFolder);
  if (chdir(g_dir.c_str()) != 0) return 1;  // NqPackUI's work file goes here
  std::printf("files in %s\n", g_dir.c_str());

  // Each nqbundle function right beside its zlib counterpart.
  using Body = void (*)(benchmark::State&, std::string, size_t, bool);
  // Each of crc, pack and unpack is registered for every size and kind, once for nqbundle and once
  // for zlib. Their names, like "crc/zlib/256MiB/random", are the ones PrintSummary rebuilds.
  const struct {
    const char* name;
    Body body;
  } pairs[] = {{"crc", Crc}, {"pack", Pack}, {"unpack", Unpack}};
  for (size_t size : kSizes) {
    for (const char* kind : kKinds) {
      const std::string suffix = "/" + SizeName(size) + "/" + kind;
      for (const auto& pair : pairs) {
        for (bool library : {true, false}) {
          const std::string who = library ? "nqbundle" : "zlib";
          benchmark::RegisterBenchmark((pair.name + ("/" + who) + suffix).c_str(), pair.body, kind, size, library)
              ->UseRealTime()
              ->Unit(benchmark::kMillisecond);
        }
      }
    }
    for (bool plain : {false, true}) {
      const std::string who = plain ? "plain-loop" : "nqbundle";
      benchmark::RegisterBenchmark(("checksum/" + who + "/" + SizeName(size)).c_str(), Checksum, size, plain)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("scramble/" + who + "/" + SizeName(size)).c_str(), Scramble, size, plain)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  // Runs after registration; Initialize reads the benchmark options, such as a filter, from the
  // command line.
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs after the benchmarks, since it needs the recorded times and the data sets they built.
  PrintSummary(reporter.seconds);
  benchmark::Shutdown();
  return 0;
}
