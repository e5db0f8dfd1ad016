// Fuzzes the package reader: identification, the full check, and unpacking
// beside the package and into a folder. Besides the sanitizers it checks that
// an unpack writes only its one output, inside the package's folder, and
// leaves nothing else behind.
//
// The first input byte picks the mode: even, the rest is the package file as
// it is; odd, the rest is a package before scrambling (identification block
// and plain body), given a correct checksum, scramble and trailer here, so
// that mutations get past the checksum to the record and the packed data.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "body_scramble.h"
#include "entry_name.h"
#include "package_checksum.h"
#include "package_layout.h"
#include "package_reader.h"

namespace {

std::string g_folder;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "package_reader_fuzzer: %s\n", what);
    std::abort();
  }
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(dir);
  }
  return names;
}

void RemoveAllBut(const std::string& folder, const std::string& keep) {
  for (const std::string& name : Names(folder)) {
    if (name != keep) unlink((folder + "/" + name).c_str());
  }
}

void RemoveFolder() {
  RemoveAllBut(g_folder + "/into", "");
  rmdir((g_folder + "/into").c_str());
  RemoveAllBut(g_folder, "");
  rmdir(g_folder.c_str());
}

void MakeFolder() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string pattern = std::string(base) + "/nqfuzz-XXXXXX";
  Check(mkdtemp(&pattern[0]) != nullptr, "cannot make a work folder");
  g_folder = pattern;
  Check(mkdir((g_folder + "/into").c_str(), 0777) == 0, "cannot make the folder destination");
  std::atexit(RemoveFolder);
}

// A plain package made whole: the body scrambled with its checksum, the trailer added.
std::vector<uint8_t> Sealed(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  const uint32_t checksum = nqbundle::PackageChecksum(bytes.data(), bytes.size());
  if (bytes.size() > nqbundle::kBlockSize) {
    nqbundle::ScrambleBody(bytes.data() + nqbundle::kBlockSize, bytes.size() - nqbundle::kBlockSize,
                           nqbundle::ScrambleStart(checksum), nqbundle::ScrambleStep(checksum));
  }
  uint8_t trailer[nqbundle::kTrailerSize];
  nqbundle::PutU32(trailer, static_cast<uint32_t>(bytes.size()));
  nqbundle::PutU32(trailer + 4, checksum);
  bytes.insert(bytes.end(), trailer, trailer + sizeof(trailer));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (g_folder.empty()) MakeFolder();
  const std::string package = g_folder + "/p.ui";
  const std::vector<uint8_t> bytes = (data[0] & 1) ? Sealed(data + 1, size - 1)
                                                   : std::vector<uint8_t>(data + 1, data + size);
  FILE* f = std::fopen(package.c_str(), "wb");
  Check(f != nullptr, "cannot write the input");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  const bool identified = nqbundle::IdentifyPackage(package.c_str());
  const std::string name = identified ? nqbundle::IdentifiedName() : "";
  Check(!identified || (!name.empty() && name.size() <= 23), "identified name out of bounds");

  nqbundle::EntryInfo checked;
  const nqbundle::ReadStatus check = nqbundle::CheckPackage(package.c_str(), &checked);
  Check(identified || check == nqbundle::ReadStatus::kNotPackage, "check passed an unidentified file");

  nqbundle::EntryInfo beside;
  const nqbundle::ReadStatus unpacked = nqbundle::UnpackPackage(package.c_str(), nullptr, &beside);
  if (unpacked == nqbundle::ReadStatus::kOk) {
    Check(check == nqbundle::ReadStatus::kOk, "unpacked what the check refused");
    Check(nqbundle::IsSafeEntryName(name), "unpacked under an unsafe name");
    Check(beside.output_path == g_folder + "/" + name, "output outside the package's folder");
    struct stat st;
    Check(stat(beside.output_path.c_str(), &st) == 0 && st.st_size == checked.unpacked_length,
          "output length differs from the checked length");
  }
  for (const std::string& left : Names(g_folder)) {
    Check(left == "p.ui" || left == "into" || (unpacked == nqbundle::ReadStatus::kOk && left == name),
          "an unpack left a file behind");
  }
  RemoveAllBut(g_folder, "into");

  nqbundle::EntryInfo into;
  if (nqbundle::UnpackPackage(package.c_str(), (g_folder + "/into/").c_str(), &into) == nqbundle::ReadStatus::kOk) {
    Check(into.output_path == g_folder + "/into/" + name, "output outside the destination folder");
  }
  const std::vector<std::string> inside = Names(g_folder + "/into");
  Check(inside.size() <= 1, "more than one file written into the folder");
  RemoveAllBut(g_folder + "/into", "");
  return 0;
}
