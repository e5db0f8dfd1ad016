// Zip archives built byte by byte for the tests, with the offset of every
// record kept so that a test can damage one field. Never includes <windows.h>.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tsexpand_test {

uint32_t Crc32Of(const std::string& bytes);
std::string RawDeflate(const std::string& bytes);  // no zlib header or trailer

void Put16(std::string* bytes, size_t at, uint16_t value);
void Put32(std::string* bytes, size_t at, uint32_t value);

class ZipBuilder {
 public:
  enum Method : uint16_t { kStored = 0, kDeflated = 8 };

  // A file entry; with `descriptor` the local header leaves CRC and sizes at 0
  // and a data descriptor follows the data (general-purpose flag bit 3).
  ZipBuilder& File(const std::string& name, const std::string& content, Method method = kDeflated,
                   bool descriptor = false);
  // A folder entry: the name as given (it should end with "/").
  ZipBuilder& Folder(const std::string& name);
  // Flags added to one entry's local and central headers (bit 11: UTF-8 name).
  ZipBuilder& Flags(uint16_t flags);
  ZipBuilder& Comment(const std::string& comment);

  std::string Build();

  // Offsets in the last Build().
  size_t local_header(size_t entry) const { return local_[entry]; }
  size_t central_header(size_t entry) const { return central_[entry]; }
  size_t end_record() const { return end_; }

 private:
  struct Entry {
    std::string name;
    std::string content;
    uint16_t method;
    uint16_t flags;
    bool descriptor;
  };
  std::vector<Entry> entries_;
  std::string comment_;
  std::vector<size_t> local_;
  std::vector<size_t> central_;
  size_t end_ = 0;
};

}  // namespace tsexpand_test
