/*
 * Publishes a suite folder as an update-server tree. PublishSuite reads and checks the description
 * and the suite files' sizes; Build then writes a complete new tree into a sibling ".publishing"
 * staging folder, and SwitchIn puts that tree in the output folder's place. Before packing, Build
 * reads what the previous tree published, so a package whose target, CRC-32 and size are unchanged
 * is copied and verified rather than packed again. Packing runs on worker threads as PackJob
 * records: suite and engine files first, then the three configuration texts built from their
 * results. A ".publish-work" folder holds scratch files and is removed afterwards, and on failure
 * the staging tree is removed too.
 */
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
#include "kernel/nqstring.h"
#include "manifest_line.h"
#include "package_reader.h"
#include "package_writer.h"
#include "path_rules.h"
#include "publish_checks.h"
#include "publish_description.h"
#include "worker_pool.h"

namespace fs = std::filesystem;

namespace nqpack {
namespace {

bool ReadText(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  // A failed open counts as unreadable; reaching the end sets only failbit, so only badbit marks a
  // read error.
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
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
      // A header must match exactly (case, no spaces); any other header ends collection, and a
      // later header of the same name resumes it. Lines are kept untrimmed.
      inside = line == "[" + section + "]";
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::string CrcText(uint32_t crc) {
  char text[9];
  // Eight upper-case hex digits, zero-padded: 0x1A2B gives "00001A2B". RunJob compares this text
  // with the previous manifest's, so this form must match what the manifest holds, or nothing is
  // ever kept.
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(crc));
  return text;
}

// What the previous tree published, to reuse packages of unchanged files.
struct Published {
  // Values kept as the text the previous configuration holds.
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
  // The stored entry must carry exactly `name`; a package that stores another file counts as
  // absent.
  if (nqbundle::UnpackPackage(package.string().c_str(), scratch.string().c_str(), &info) != nqbundle::ReadStatus::kOk ||
      info.name != name) {
    return false;
  }
  const bool ok = ReadText(scratch, text);
  // Every read shares one scratch path, so the file is removed after each; a removal failure is
  // ignored.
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
        // Unparsable lines are skipped; for a repeated package the last line wins.
        previous.files[line.packageName] = {line.targetName, line.expectedCrc, line.size};
      }
    }
  }
  // Without engine.cfg the product configuration cannot be found, so only suite files can be kept.
  if (!ReadPrevious(out / "engine.ui", work / "previous.cfg", "engine.cfg", &previous.engineCfg)) return previous;
  // The same key Build writes into engine.cfg's [PRODUCT] section; the last such line wins.
  const std::string key = "Tessarin Suite=";
  for (const std::string& line : SectionLines(previous.engineCfg, "PRODUCT")) {
    if (line.compare(0, key.size(), key) == 0) previous.productConfig = line.substr(key.size());
  }
  // The name read from the previous tree becomes a path under CONFIG/, so it is refused unless it
  // is a plain file name.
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
    // For "a.pk=a.dll,0000ABCD,0,bin,0,1234" the fields are a.dll, 0000ABCD, 0, bin, 0, 1234 and
    // the key is "bin/a.pk".
    std::string::size_type at = equals + 1;
    for (;;) {
      const auto comma = line.find(',', at);
      fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    // Only lines of the six-field shape ComposeEngineLine writes count.
    if (fields.size() == 6) {
      previous.engines[fields[3] + "/" + line.substr(0, equals)] = {fields[0], fields[1], fields[5]};
    }
  }
  return previous;
}

// One package of the tree: its bytes are read once (a suite file) or given
// (a configuration text), and the CRC-32, the size and the package all come
// from those same bytes.
struct PackJob {
  fs::path source;        // the suite file, or empty for `text`
  std::string text;       // a configuration text
  // Sizes the first read, and a different byte count is then refused as a change.
  uint64_t checkedSize = 0;  // the suite file's size when the description was checked
  std::string entry;      // the stored name
  fs::path package;       // in the staging tree
  std::string shown;      // the package's path in the tree, for notes
  // Set only when the previous tree listed the same package with the same target.
  fs::path previous;      // the previous tree's package for the same names, or empty
  std::string previousCrc, previousSize;  // what the previous tree lists for it
  // Results.
  uint32_t crc = 0;
  uint64_t size = 0;
  std::string note, error;
  // Whether the previous package was reused, for the kept/packed counts.
  bool kept = false;
};

// The file's bytes, read straight into place: `expected` of them, and then
// whatever more there is (a file that grew is told by its size).
bool ReadWhole(const fs::path& path, uint64_t expected, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Reads at most `expected` bytes into place, then shrinks to what arrived, so a shorter file
  // gives fewer bytes.
  bytes->resize(static_cast<size_t>(expected));
  in.read(&(*bytes)[0], static_cast<std::streamsize>(expected));
  bytes->resize(static_cast<size_t>(in.gcount()));
  // Reads on only when all expected bytes came, so a file that grew ends up longer than expected.
  if (bytes->size() == expected) {
    char more[4096];
    while (in.read(more, sizeof more) || in.gcount() > 0) bytes->append(more, static_cast<size_t>(in.gcount()));
  }
  return !in.bad();
}

// Why a previous package cannot stand for the bytes; empty when it can. The
// package is the copy in the staging tree, so what was compared is what is
// served.
std::string PreviousPackageFault(const PackJob& job, const std::string& bytes) {
  nqbundle::EntryInfo info;
  bool same = false;
  // Checks in order damage, content, stored name, and reports the first that fails.
  const nqbundle::ReadStatus status = nqbundle::CompareWithPackage(
      job.package.string().c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &info, &same);
  if (status != nqbundle::ReadStatus::kOk) return std::string("is damaged: ") + nqbundle::Describe(status);
  if (!same) return "does not hold the same bytes";
  if (info.name != job.entry) return "stores the name \"" + info.name + "\"";
  return "";
}

bool RunJob(PackJob* job, const NqkTime* time) {
  std::string bytes;
  if (job->source.empty()) {
    bytes = job->text;
  } else {
    if (!ReadWhole(job->source, job->checkedSize, &bytes)) {
      job->error = job->source.string() + ": cannot read the file";
      return false;
    }
    // The description's checks judged the size it had then.
    if (bytes.size() != job->checkedSize) {
      job->error = job->source.string() + " changed while it was published";
      return false;
    }
  }
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  job->size = bytes.size();
  // The CRC, the size and the package all come from these same bytes.
  job->crc = nqbundle::BytesCrc32(data, bytes.size());

  std::string repacked;
  // The previous values are texts compared exactly, so "00001a2b" or a size written "01234" never
  // matches and the file is packed again.
  if (!job->previous.empty() && job->previousCrc == CrcText(job->crc) &&
      job->previousSize == std::to_string(job->size)) {
    std::error_code ec;
    // Copies into staging, then checks the copy; if either step fails, its reason is kept in
    // `repacked` and the file is packed again at the same path.
    if (!fs::copy_file(job->previous, job->package, fs::copy_options::overwrite_existing, ec)) {
      repacked = "cannot be copied: " + ec.message();
    } else {
      repacked = PreviousPackageFault(*job, bytes);
      if (repacked.empty()) {
        job->note = "kept " + job->shown;
        job->kept = true;
        return true;
      }
    }
  }
  nqbundle::PackInfo info;
  const nqbundle::PackStatus status =
      nqbundle::PackBytes(job->entry, data, bytes.size(), job->package.string().c_str(), time, &info);
  if (status != nqbundle::PackStatus::kOk) {
    job->error = job->shown + ": cannot pack " + (job->source.empty() ? job->entry : job->source.string()) + ": " +
                 nqbundle::Describe(status);
    return false;
  }
  // A "repacked" note says why the previous package could not be kept.
  job->note = repacked.empty() ? "packed " + job->shown
                                : "repacked " + job->shown + ": the previous package " + repacked;
  return true;
}

// Runs `jobs` on `workers` threads and reports them in their order: the
// notes, then the first failure.
bool RunJobs(std::vector<PackJob>* jobs, int workers, const NqkTime* time, PublishResult* result) {
  // An exception (most likely no memory for a large file) is recorded as the job's error and the
  // job counts as failed.
  RunOnWorkers(jobs->size(), workers, [&](size_t i) {
    PackJob& job = (*jobs)[i];
    try {
      return RunJob(&job, time);
    } catch (const std::exception& e) {  // no memory for a large file, above all
      job.error = job.shown + ": " + e.what();
      return false;
    }
  });
  // Reported in job order, not finishing order; the first job with an error ends the report, so
  // only that one error is given.
  for (const PackJob& job : *jobs) {
    if (!job.error.empty()) {
      result->errors.push_back(job.error);
      return false;
    }
    if (job.note.empty()) continue;  // not started after a failure
    result->notes.push_back(job.note);
    // Counts the job as kept or as packed.
    ++(job.kept ? result->kept : result->packed);
  }
  return true;
}

// Moves `staging` to `out`, which may exist.
bool SwitchIn(const fs::path& staging, const fs::path& out, std::string* error) {
  std::error_code ec;
  if (!fs::exists(out, ec)) {
    // With no previous tree, one rename suffices.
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
  // Clears a ".previous" folder left by an earlier run so that the rename can take its name.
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
    // Moves the previous tree back into place after the new one could not be renamed in.
    fs::rename(previous, out, back);
    return false;
  }
  // The new tree is already in place, so a failure to remove the old one is not reported.
  fs::remove_all(previous, ec);
  return true;
}

bool LooksPublished(const fs::path& out) {
  std::error_code ec;
  // A missing folder, an empty folder or one holding PACK/tsman.ui may be replaced; anything else,
  // a plain file included, is refused.
  if (!fs::exists(out, ec)) return true;
  if (!fs::is_directory(out, ec)) return false;
  return fs::is_empty(out, ec) || fs::is_regular_file(out / "PACK" / "tsman.ui", ec);
}

bool Build(const Description& d, const std::vector<uint64_t>& fileSizes, const std::vector<uint64_t>& engineSizes,
           const fs::path& suite, const fs::path& out, const fs::path& staging, const fs::path& work,
           const PublishOptions& options, PublishResult* result) {
  std::error_code ec;
  fs::create_directories(staging / "PACK", ec);
  if (!ec) fs::create_directories(staging / "CONFIG", ec);
  if (!ec) fs::create_directories(work, ec);
  if (ec) {
    result->errors.push_back("cannot create " + staging.string() + ": " + ec.message());
    return false;
  }
  for (const EngineFileEntry& e : d.engineFiles) {
    // Server folders may be nested ("a/b"); each is created in staging before any job writes into
    // it.
    fs::create_directories(staging / e.folder, ec);
    if (ec) {
      result->errors.push_back("cannot create " + (staging / e.folder).string() + ": " + ec.message());
      return false;
    }
  }
  // Read before the jobs are built, so each job knows its candidate previous package.
  const PreviousTree previous = ReadPreviousTree(out, work);
  // One time stamp for every package packed now.
  NqkTime now;
  // A time given in the options is used as given; otherwise the local time is taken once here.
  const NqkTime* time = options.time;
  if (time == nullptr) {
    nqk::CurrentLocalTime(&now);
    time = &now;
  }
  // A job count of zero or less means one worker per processor.
  const int workers = options.jobs > 0 ? options.jobs : ProcessorCount();

  std::vector<PackJob> files;
  for (size_t i = 0; i < d.files.size(); ++i) {
    const SuiteFileEntry& e = d.files[i];
    PackJob job;
    job.source = suite / e.target;
    job.checkedSize = fileSizes[i];
    job.entry = e.target;
    job.package = staging / "PACK" / e.package;
    job.shown = "PACK/" + e.package;
    const auto old = previous.files.find(e.package);
    // A previous package is trusted only for the same target name, because the package stores that
    // name.
    if (old != previous.files.end() && old->second.target == e.target) {
      job.previous = out / "PACK" / e.package;
      job.previousCrc = old->second.crc;
      job.previousSize = old->second.size;
    }
    files.push_back(std::move(job));
  }
  // Engine jobs follow the suite-file jobs in one vector, so files[i] belongs to d.files[i] and
  // files[fileCount + i] to d.engineFiles[i].
  const size_t fileCount = files.size();
  for (size_t i = 0; i < d.engineFiles.size(); ++i) {
    const EngineFileEntry& e = d.engineFiles[i];
    PackJob job;
    job.source = suite / e.target;
    job.checkedSize = engineSizes[i];
    job.entry = e.target;
    job.shown = e.folder + "/" + e.package;
    job.package = staging / job.shown;
    const auto old = previous.engines.find(job.shown);
    if (old != previous.engines.end() && old->second.target == e.target) {
      job.previous = out / job.shown;
      job.previousCrc = old->second.crc;
      job.previousSize = old->second.size;
    }
    files.push_back(std::move(job));
  }
  // Both kinds share one run and one pool of workers; any failure ends the build before any
  // configuration is written.
  if (!RunJobs(&files, workers, time, result)) return false;

  std::vector<std::string> manifestLines, productLines;
  for (size_t i = 0; i < d.files.size(); ++i) {
    manifestLines.push_back(ComposeManifestLine(d.files[i], CrcText(files[i].crc), files[i].size));
  }
  for (size_t i = 0; i < d.engineFiles.size(); ++i) {
    const PackJob& job = files[fileCount + i];
    productLines.push_back(ComposeEngineLine(d.engineFiles[i], CrcText(job.crc), job.size));
  }
  std::string manifest = "[FILE]\r\n", product = "[ENGINE]\r\n";
  for (const std::string& line : manifestLines) manifest += line + "\r\n";
  for (const std::string& line : productLines) product += line + "\r\n";
  // Only warnings: the tree is still published, and older clients see only the lines that fit.
  for (const std::string& warning : {OldSectionLimitWarning("PACK/tsman.ui", "FILE", manifestLines),
                                     OldSectionLimitWarning("CONFIG/" + d.productConfig, "ENGINE", productLines)}) {
    if (!warning.empty()) result->warnings.push_back(warning);
  }
  const std::string engine = "[UPDATE]\r\nVersion=" + d.engineVersion + "\r\n\r\n[PRODUCT]\r\nTessarin Suite=" +
                             d.productConfig + "\r\n";

  // The three configuration packages, kept when their text is unchanged.
  const struct {
    const char* entry;
    // References to strings in this function; the array is not used beyond it.
    const std::string& text;
    const std::string& previousText;
    std::string path;  // in the tree
    // May differ from `path` when ProductConfig changed; the old package is still checked against
    // the new bytes before it is kept.
    std::string previousPath;
  } configs[] = {
      {"tsman.cfg", manifest, previous.manifest, "PACK/tsman.ui", "PACK/tsman.ui"},
      {"tsprod.cfg", product, previous.productCfg, "CONFIG/" + d.productConfig, "CONFIG/" + previous.productConfig},
      {"engine.cfg", engine, previous.engineCfg, "engine.ui", "engine.ui"},
  };
  std::vector<PackJob> texts;
  for (const auto& c : configs) {
    PackJob job;
    job.text = c.text;
    job.entry = c.entry;
    job.package = staging / c.path;
    job.shown = c.path;
    // An empty previous text means none was read, so there is no reuse; otherwise the CRC and size
    // are computed from the previous text so that a byte-for-byte equal text is kept.
    if (!c.previousText.empty()) {
      job.previous = out / c.previousPath;
      job.previousCrc = CrcText(nqbundle::BytesCrc32(reinterpret_cast<const uint8_t*>(c.previousText.data()),
                                                     c.previousText.size()));
      job.previousSize = std::to_string(c.previousText.size());
    }
    texts.push_back(std::move(job));
  }
  // Run only after all files succeed, because the texts carry their CRCs and sizes.
  return RunJobs(&texts, workers, time, result);
}

}  // namespace

bool PublishSuite(const std::string& suiteDir, const std::string& outDir, const PublishOptions& options,
                  PublishResult* result) {
  std::error_code ec;
  const fs::path suite = fs::absolute(suiteDir, ec);
  fs::path out = fs::absolute(outDir, ec);
  // "OUT/" has an empty file name; its parent names OUT, so the ".publishing" and ".publish-work"
  // suffixes go on "OUT".
  if (out.has_filename() == false) out = out.parent_path();  // "OUT/" names OUT
  const fs::path descriptionPath = suite / kDescriptionFileName;
  // Messages show the description's path as the user gave it, not the absolute one.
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
    // Such a name is never joined to the suite path; size 0 is recorded and CheckDescription
    // refuses the name.
    if (!tess::IsPlainFileName(target)) return 0;  // refused by the checks, never touched
    std::error_code e;
    const fs::path source = suite / target;
    if (!fs::is_regular_file(source, e)) {
      errors.push_back({line, target + ": no such file in the suite folder"});
      return 0;
    }
    const uint64_t size = fs::file_size(source, e);
    // A size that cannot be read counts as 0.
    return e ? 0 : size;
  };
  std::vector<uint64_t> fileSizes, engineSizes;
  // The size vectors line up with the rows by index, as CheckDescription and Build expect.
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
  // Leftovers of an unfinished publish are cleared before Build writes there.
  fs::remove_all(staging, ec);  // left by a publish that did not finish
  fs::remove_all(work, ec);
  bool ok = Build(d, fileSizes, engineSizes, suite, out, staging, work, options, result);
  // The work folder is removed whatever Build's outcome.
  fs::remove_all(work, ec);
  std::string error;
  if (ok && options.completeTree) {
    // Runs on the staging tree before it is switched in, adding its notes to the result.
    ok = options.completeTree(staging.string(), out.string(), &result->notes, &error);
    if (!ok) result->errors.push_back(error);
  } else if (ok && fs::exists(out / "metadata", ec)) {
    result->warnings.push_back((out / "metadata").string() +
                               ": the previous signed metadata is not carried over (publish with --keys to sign the"
                               " new tree); clients that verify will refuse this tree");
  }
  if (ok && !SwitchIn(staging, out, &error)) {
    result->errors.push_back(error);
    ok = false;
  }
  // On any failure the staging tree is removed.
  if (!ok) fs::remove_all(staging, ec);
  return ok;
}

}  // namespace nqpack
