#include "publish_tree.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#ifdef __linux__
#include <fcntl.h>  // AT_FDCWD
#include <stdio.h>  // renameat2, RENAME_EXCHANGE
#endif

#include "file_crc32.h"
#include "manifest_line.h"
#include "package_reader.h"
#include "package_writer.h"
#include "path_rules.h"
#include "publish_checks.h"
#include "publish_description.h"

namespace fs = std::filesystem;

namespace nqpack {
namespace {

bool ReadText(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return !out.fail();
}

// The lines of one [SECTION] of an INI text (blank lines left out).
std::vector<std::string> SectionLines(const std::string& text, const std::string& section) {
  std::vector<std::string> lines;
  bool inside = false;
  std::string::size_type at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::string CrcText(uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(crc));
  return text;
}

// What the previous tree published, to reuse packages of unchanged files.
struct Published {
  std::string target, crc, size;
};
struct PreviousTree {
  fs::path root;
  std::map<std::string, Published> files;    // by package name
  std::map<std::string, Published> engines;  // by "<folder>/<package>"
  std::string manifest, engineCfg, productCfg, productConfig;
};

// The entry of a previous package, unpacked to `scratch`; false when it is
// not a sound package storing `name`.
bool ReadPrevious(const fs::path& package, const fs::path& scratch, const char* name, std::string* text) {
  nqbundle::EntryInfo info;
  if (nqbundle::UnpackPackage(package.string().c_str(), scratch.string().c_str(), &info) != nqbundle::ReadStatus::kOk ||
      info.name != name) {
    return false;
  }
  const bool ok = ReadText(scratch, text);
  std::error_code ec;
  fs::remove(scratch, ec);
  return ok;
}

// Best effort: whatever cannot be read is simply packed anew.
PreviousTree ReadPreviousTree(const fs::path& out, const fs::path& work) {
  PreviousTree previous;
  previous.root = out;
  if (ReadPrevious(out / "PACK" / "tsman.ui", work / "previous.cfg", "tsman.cfg", &previous.manifest)) {
    for (const std::string& text : SectionLines(previous.manifest, "FILE")) {
      ManifestLine line;
      if (ParseManifestLine(text, &line) == ManifestLineError::kNone) {
        previous.files[line.packageName] = {line.targetName, line.expectedCrc, line.size};
      }
    }
  }
  if (!ReadPrevious(out / "engine.ui", work / "previous.cfg", "engine.cfg", &previous.engineCfg)) return previous;
  const std::string key = "Tessarin Suite=";
  for (const std::string& line : SectionLines(previous.engineCfg, "PRODUCT")) {
    if (line.compare(0, key.size(), key) == 0) previous.productConfig = line.substr(key.size());
  }
  if (!tess::IsPlainFileName(previous.productConfig) ||
      !ReadPrevious(out / "CONFIG" / previous.productConfig, work / "previous.cfg", "tsprod.cfg",
                    &previous.productCfg)) {
    return previous;
  }
  // package=target,CRC,0,folder,0,size as this publisher writes it.
  for (const std::string& line : SectionLines(previous.productCfg, "ENGINE")) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::vector<std::string> fields;
    std::string::size_type at = equals + 1;
    for (;;) {
      const auto comma = line.find(',', at);
      fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    if (fields.size() == 6) {
      previous.engines[fields[3] + "/" + line.substr(0, equals)] = {fields[0], fields[1], fields[5]};
    }
  }
  return previous;
}

// A previous package that may stand for the file: it reads back whole and
// stores `target` with `size` bytes.
bool PreviousPackageFits(const fs::path& package, const std::string& target, uint64_t size) {
  nqbundle::EntryInfo info;
  return nqbundle::CheckPackage(package.string().c_str(), &info) == nqbundle::ReadStatus::kOk &&
         info.name == target && info.unpacked_length == size;
}

class Publisher {
 public:
  Publisher(const NqkTime* time, PublishResult* result) : time_(time), result_(result) {}

  // Packs `source` (whose base name is the entry name) into `package`, or
  // copies `reuse` when it is not empty. `shown` names the package in notes.
  bool Place(const fs::path& source, const fs::path& package, const fs::path& reuse, const std::string& shown,
             uint64_t size) {
    std::error_code ec;
    if (!reuse.empty()) {
      if (fs::copy_file(reuse, package, fs::copy_options::overwrite_existing, ec)) {
        result_->notes.push_back("kept " + shown);
        ++result_->kept;
        return true;
      }
      // An unreadable previous package is packed anew.
    }
    nqbundle::PackInfo info;
    const nqbundle::PackStatus status =
        nqbundle::PackFile(source.string().c_str(), package.string().c_str(), time_, &info);
    if (status != nqbundle::PackStatus::kOk) {
      return Fail(shown + ": cannot pack " + source.string() + ": " + nqbundle::Describe(status));
    }
    if (info.unpacked_length != size) return Fail(source.string() + " changed while it was published");
    result_->notes.push_back("packed " + shown);
    ++result_->packed;
    return true;
  }

  bool Fail(const std::string& message) {
    result_->errors.push_back(message);
    return false;
  }

 private:
  const NqkTime* time_;
  PublishResult* result_;
};

// Keeps the current directory (the packer's work file goes there) and puts
// the previous one back.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& path) : previous_(fs::current_path()) { fs::current_path(path); }
  ~WorkingDirectory() {
    std::error_code ec;
    fs::current_path(previous_, ec);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path previous_;
};

// Moves `staging` to `out`, which may exist.
bool SwitchIn(const fs::path& staging, const fs::path& out, std::string* error) {
  std::error_code ec;
  if (!fs::exists(out, ec)) {
    fs::rename(staging, out, ec);
    if (ec) *error = "cannot rename " + staging.string() + " to " + out.string() + ": " + ec.message();
    return !ec;
  }
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  // One step: a request sees the whole previous tree or the whole new one.
  if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0) {
    fs::remove_all(staging, ec);
    return true;
  }
#endif
  fs::path previous = out;
  previous += ".previous";
  fs::remove_all(previous, ec);
  fs::rename(out, previous, ec);
  if (ec) {
    *error = "cannot move the previous tree aside to " + previous.string() + ": " + ec.message();
    return false;
  }
  fs::rename(staging, out, ec);
  if (ec) {
    *error = "cannot rename " + staging.string() + " to " + out.string() + ": " + ec.message();
    std::error_code back;
    fs::rename(previous, out, back);
    return false;
  }
  fs::remove_all(previous, ec);
  return true;
}

bool LooksPublished(const fs::path& out) {
  std::error_code ec;
  if (!fs::exists(out, ec)) return true;
  if (!fs::is_directory(out, ec)) return false;
  return fs::is_empty(out, ec) || fs::is_regular_file(out / "PACK" / "tsman.ui", ec);
}

bool Build(const Description& d, const fs::path& suite, const fs::path& out, const fs::path& staging,
           const fs::path& work, const NqkTime* time, PublishResult* result) {
  Publisher publisher(time, result);
  std::error_code ec;
  fs::create_directories(staging / "PACK", ec);
  if (!ec) fs::create_directories(staging / "CONFIG", ec);
  if (!ec) fs::create_directories(work, ec);
  if (ec) return publisher.Fail("cannot create " + staging.string() + ": " + ec.message());
  const PreviousTree previous = ReadPreviousTree(out, work);
  WorkingDirectory cwd(work);

  std::string manifest = "[FILE]\r\n";
  for (const SuiteFileEntry& e : d.files) {
    const fs::path source = suite / e.target;
    uint32_t crc = 0;
    if (!nqbundle::ComputeFileCrc32(source.string().c_str(), &crc)) {
      return publisher.Fail(source.string() + ": cannot read the file");
    }
    const uint64_t size = fs::file_size(source, ec);
    if (ec) return publisher.Fail(source.string() + ": " + ec.message());
    const std::string crcText = CrcText(crc);
    fs::path reuse;
    const auto old = previous.files.find(e.package);
    if (old != previous.files.end() && old->second.target == e.target && old->second.crc == crcText &&
        old->second.size == std::to_string(size) &&
        PreviousPackageFits(out / "PACK" / e.package, e.target, size)) {
      reuse = out / "PACK" / e.package;
    }
    if (!publisher.Place(source, staging / "PACK" / e.package, reuse, "PACK/" + e.package, size)) return false;
    manifest += ComposeManifestLine(e, crcText, size) + "\r\n";
  }

  std::string product = "[ENGINE]\r\n";
  for (const EngineFileEntry& e : d.engineFiles) {
    const fs::path source = suite / e.target;
    uint32_t crc = 0;
    if (!nqbundle::ComputeFileCrc32(source.string().c_str(), &crc)) {
      return publisher.Fail(source.string() + ": cannot read the file");
    }
    const uint64_t size = fs::file_size(source, ec);
    if (ec) return publisher.Fail(source.string() + ": " + ec.message());
    const std::string crcText = CrcText(crc);
    const std::string shown = e.folder + "/" + e.package;
    fs::path reuse;
    const auto old = previous.engines.find(shown);
    if (old != previous.engines.end() && old->second.target == e.target && old->second.crc == crcText &&
        old->second.size == std::to_string(size) && PreviousPackageFits(out / shown, e.target, size)) {
      reuse = out / shown;
    }
    fs::create_directories(staging / e.folder, ec);
    if (ec) return publisher.Fail("cannot create " + (staging / e.folder).string() + ": " + ec.message());
    if (!publisher.Place(source, staging / shown, reuse, shown, size)) return false;
    product += ComposeEngineLine(e, crcText, size) + "\r\n";
  }

  const std::string engine = "[UPDATE]\r\nVersion=" + d.engineVersion + "\r\n\r\n[PRODUCT]\r\nTessarin Suite=" +
                             d.productConfig + "\r\n";
  // The three configuration packages, kept when their text is unchanged.
  const struct {
    const char* entry;
    const std::string& text;
    const std::string& previousText;
    std::string path;  // in the tree
    std::string previousPath;
  } configs[] = {
      {"tsman.cfg", manifest, previous.manifest, "PACK/tsman.ui", "PACK/tsman.ui"},
      {"tsprod.cfg", product, previous.productCfg, "CONFIG/" + d.productConfig, "CONFIG/" + previous.productConfig},
      {"engine.cfg", engine, previous.engineCfg, "engine.ui", "engine.ui"},
  };
  for (const auto& c : configs) {
    const fs::path source = work / c.entry;
    if (!WriteText(source, c.text)) return publisher.Fail("cannot write " + source.string());
    fs::path reuse;
    if (!c.previousText.empty() && c.previousText == c.text &&
        PreviousPackageFits(out / c.previousPath, c.entry, c.text.size())) {
      reuse = out / c.previousPath;
    }
    if (!publisher.Place(source, staging / c.path, reuse, c.path, c.text.size())) return false;
  }
  return true;
}

}  // namespace

bool PublishSuite(const std::string& suiteDir, const std::string& outDir, const NqkTime* time,
                  PublishResult* result) {
  std::error_code ec;
  const fs::path suite = fs::absolute(suiteDir, ec);
  fs::path out = fs::absolute(outDir, ec);
  if (out.has_filename() == false) out = out.parent_path();  // "OUT/" names OUT
  const fs::path descriptionPath = suite / kDescriptionFileName;
  const std::string shownDescription = (fs::path(suiteDir) / kDescriptionFileName).string();

  std::string text;
  if (!ReadText(descriptionPath, &text)) {
    result->errors.push_back(shownDescription + ": cannot read the description file");
    return false;
  }
  std::vector<DescriptionError> errors;
  const Description d = ParseDescription(text, &errors);

  // The suite files' sizes; a missing file is refused on its line.
  const auto sizeOf = [&](const std::string& target, int line) -> uint64_t {
    if (!tess::IsPlainFileName(target)) return 0;  // refused by the checks, never touched
    std::error_code e;
    const fs::path source = suite / target;
    if (!fs::is_regular_file(source, e)) {
      errors.push_back({line, target + ": no such file in the suite folder"});
      return 0;
    }
    const uint64_t size = fs::file_size(source, e);
    return e ? 0 : size;
  };
  std::vector<uint64_t> fileSizes, engineSizes;
  for (const SuiteFileEntry& e : d.files) fileSizes.push_back(sizeOf(e.target, e.line));
  for (const EngineFileEntry& e : d.engineFiles) engineSizes.push_back(sizeOf(e.target, e.line));
  CheckDescription(d, fileSizes, engineSizes, &errors);
  if (!errors.empty()) {
    std::stable_sort(errors.begin(), errors.end(),
                     [](const DescriptionError& a, const DescriptionError& b) { return a.line < b.line; });
    for (const DescriptionError& e : errors) result->errors.push_back(FormatDescriptionError(shownDescription, e));
    return false;
  }

  if (!LooksPublished(out)) {
    result->errors.push_back(out.string() +
                             ": exists and is not a published tree (no PACK/tsman.ui); it is left alone");
    return false;
  }
  fs::path staging = out, work = out;
  staging += ".publishing";
  work += ".publish-work";
  fs::remove_all(staging, ec);  // left by a publish that did not finish
  fs::remove_all(work, ec);
  bool ok = Build(d, suite, out, staging, work, time, result);
  fs::remove_all(work, ec);
  std::string error;
  if (ok && !SwitchIn(staging, out, &error)) {
    result->errors.push_back(error);
    ok = false;
  }
  if (!ok) fs::remove_all(staging, ec);
  return ok;
}

}  // namespace nqpack
