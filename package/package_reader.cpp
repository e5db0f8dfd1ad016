#include "package_reader.h"

#include <zlib.h>

#include <cstring>
#include <memory>

#include "kernel/kernel_platform.h"
#include "kernel/nqfileio.h"
#include "kernel/nqmemory.h"
#include "body_scramble.h"
#include "entry_name.h"
#include "package_checksum.h"
#include "package_io.h"
#include "package_layout.h"
#include "replacing_output.h"

namespace nqbundle {
namespace {

using nqk::platform::kInvalidHandle;

uint8_t g_identification[kIdentifiedSize];

// Where the entry's bytes go.
class EntryOutput {
 public:
  virtual ~EntryOutput() = default;
  virtual bool Begin(uint32_t /*length*/) { return true; }
  virtual bool Write(const uint8_t* data, size_t length) = 0;
  virtual bool Restart() = 0;  // forget what was written
};

class DiscardOutput final : public EntryOutput {
 public:
  bool Write(const uint8_t*, size_t) override { return true; }
  bool Restart() override { return true; }
};

class FileOutput final : public EntryOutput {
 public:
  explicit FileOutput(intptr_t file) : file_(file) {}
  bool Write(const uint8_t* data, size_t length) override { return WriteAll(file_, data, length); }
  bool Restart() override { return nqk::platform::SetEndOfFileAt(file_, 0); }

 private:
  intptr_t file_;
};

// Holds the entry until the package has been read and checked. The memory
// grows with the bytes the packed data actually gives, never to the unpacked
// length the record declares before that: a damaged or hostile record can
// claim 4 GiB behind a few bytes of packed data.
class MemoryOutput final : public EntryOutput {
 public:
  ~MemoryOutput() override { nqk::MallocFree(data_); }
  bool Begin(uint32_t length) override {
    limit_ = length;
    return true;
  }
  bool Write(const uint8_t* data, size_t length) override {
    if (length > limit_ - size_) return false;
    if (length > capacity_ - size_ && !Grow(size_ + length)) return false;
    std::memcpy(data_ + size_, data, length);
    size_ += length;
    return true;
  }
  bool Restart() override {
    size_ = 0;
    return true;
  }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  // At least `needed` bytes: doubling, within the declared length.
  bool Grow(size_t needed) {
    size_t capacity = capacity_ < kChunk ? kChunk : capacity_;
    while (capacity < needed && capacity < limit_) {
      capacity = capacity > limit_ / 2 ? limit_ : capacity * 2;
    }
    if (capacity > limit_) capacity = limit_;
    uint8_t* grown = static_cast<uint8_t*>(nqk::Malloc(static_cast<uint32_t>(capacity)));
    if (grown == nullptr) return false;
    if (size_ > 0) std::memcpy(grown, data_, size_);
    nqk::MallocFree(data_);
    data_ = grown;
    capacity_ = capacity;
    return true;
  }

  uint8_t* data_ = nullptr;
  size_t limit_ = 0;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// The body after the identification block, unscrambled a chunk at a time.
class BodyReader {
 public:
  BodyReader(intptr_t file, uint32_t total_length, uint32_t checksum)
      : file_(file),
        length_(total_length - kBlockSize),
        scrambler_(ScrambleStart(checksum), ScrambleStep(checksum), length_),
        buffer_(static_cast<size_t>(length_ < kChunk ? length_ : kChunk)) {}

  uint64_t length() const { return length_; }

  // The next unscrambled chunk and its offset in the body; length 0 at the end.
  bool Next(const uint8_t** data, size_t* length, uint64_t* offset) {
    const uint64_t left = length_ - offset_;
    const size_t n = static_cast<size_t>(left < buffer_.size() ? left : buffer_.size());
    if (n > 0 && !ReadExact(file_, buffer_.data(), n)) return false;
    scrambler_.Apply(buffer_.data(), n, offset_);
    *data = buffer_.data();
    *length = n;
    *offset = offset_;
    offset_ += n;
    return true;
  }

  bool Rewind() {
    offset_ = 0;
    return nqk::platform::SeekTo(file_, kBlockSize);
  }

 private:
  intptr_t file_;
  uint64_t length_;
  BodyScrambler scrambler_;
  Buffer buffer_;
  uint64_t offset_ = 0;
};

// Inflates the packed data as zlib's uncompress(entry, S, packed, P) would,
// fed a piece at a time, passing the entry on a chunk at a time.
class InflateSink {
 public:
  InflateSink(EntryOutput* out, uint32_t unpacked_length)
      : out_(out),
        length_(unpacked_length),
        buffer_(unpacked_length == 0 ? 1 : (unpacked_length < kChunk ? unpacked_length : kChunk)) {
    // uncompress inflates an empty entry into a one-byte scratch buffer.
    left_ = unpacked_length == 0 ? 1 : unpacked_length;
    std::memset(&z_, 0, sizeof(z_));
    ready_ = inflateInit(&z_) == Z_OK;
    z_.next_out = buffer_.data();
    z_.avail_out = 0;
  }
  ~InflateSink() {
    if (ready_) inflateEnd(&z_);
  }
  InflateSink(const InflateSink&) = delete;
  InflateSink& operator=(const InflateSink&) = delete;

  bool ready() const { return ready_; }

  // False when the output cannot be written.
  bool Feed(const uint8_t* data, size_t length) {
    if (done_) return true;
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(length);
    return Pump(false);
  }

  bool Finish() { return done_ || Pump(true); }

  // What uncompress would have returned.
  int Result() const {
    if (error_ == Z_STREAM_END) return Z_OK;
    if (error_ == Z_NEED_DICT) return Z_DATA_ERROR;
    uint64_t room = left_ + z_.avail_out;
    if (length_ == 0 && z_.total_out > 0 && error_ == Z_BUF_ERROR) room = 1;
    if (error_ == Z_BUF_ERROR && room != 0) return Z_DATA_ERROR;
    return error_;
  }

  uint64_t produced() const { return length_ == 0 ? 0 : z_.total_out; }

 private:
  bool Pump(bool last) {
    while (!done_) {
      if (z_.avail_out == 0) {
        if (!Flush()) return false;
        if (left_ > 0) {
          const uint64_t room = buffer_.size();
          z_.avail_out = static_cast<uInt>(left_ < room ? left_ : room);
          left_ -= z_.avail_out;
        }
      }
      if (z_.avail_in == 0 && !last) return true;
      const int error = inflate(&z_, Z_NO_FLUSH);
      if (error != Z_OK) {
        done_ = true;
        error_ = error;
      }
    }
    return Flush();
  }

  bool Flush() {
    const size_t filled = static_cast<size_t>(z_.next_out - buffer_.data());
    z_.next_out = buffer_.data();
    if (filled == 0 || length_ == 0) return true;
    return out_->Write(buffer_.data(), filled);
  }

  EntryOutput* out_;
  uint32_t length_;
  Buffer buffer_;
  uint64_t left_ = 0;
  z_stream z_;
  bool ready_ = false;
  bool done_ = false;
  int error_ = Z_OK;
};

struct Trailer {
  uint32_t total_length = 0;
  uint32_t checksum = 0;
};

// Reads the trailer and the identification block of an open package.
ReadStatus ReadFrame(intptr_t file, Trailer* trailer, uint8_t block[kBlockSize]) {
  uint64_t file_length = 0;
  if (!nqk::platform::FileLength(file, &file_length)) return ReadStatus::kUnreadable;
  if (file_length < kTrailerSize) return ReadStatus::kBadLength;
  uint8_t raw[kTrailerSize];
  if (!nqk::platform::SeekTo(file, file_length - kTrailerSize) ||
      !ReadExact(file, raw, kTrailerSize)) {
    return ReadStatus::kUnreadable;
  }
  trailer->total_length = GetU32(raw);
  trailer->checksum = GetU32(raw + 4);
  if (file_length - kTrailerSize != trailer->total_length || trailer->total_length <= kBlockSize) {
    return ReadStatus::kBadLength;
  }
  if (!nqk::platform::SeekTo(file, 0) || !ReadExact(file, block, kBlockSize)) {
    return ReadStatus::kUnreadable;
  }
  return ReadStatus::kOk;
}

// Hands the bytes of chunk [offset, offset + length) that fall inside the
// packed data [begin, end) to `consume`.
template <typename Consume>
bool PassPacked(const uint8_t* data, size_t length, uint64_t offset, uint64_t begin, uint64_t end,
                Consume&& consume) {
  const uint64_t from = offset > begin ? offset : begin;
  const uint64_t to = offset + length < end ? offset + length : end;
  if (from >= to) return true;
  return consume(data + (from - offset), static_cast<size_t>(to - from));
}

// The reading steps after identification, which read `identification`; the
// entry goes to `out`.
ReadStatus ReadEntry(const char* path, const uint8_t* identification, EntryOutput* out, EntryInfo* info) {
  ScopedFile file(nqk::OpenFile(path, NQK_ACCESS_READ, NQK_OPEN_EXISTING));
  if (!file.valid()) return ReadStatus::kUnreadable;
  Trailer trailer;
  uint8_t block[kBlockSize];
  ReadStatus status = ReadFrame(file.get(), &trailer, block);
  if (status != ReadStatus::kOk) return status;
  // This is a second open: the file may have been replaced since it was
  // identified, and the name chosen for the output came from that check.
  if (std::memcmp(block, identification, kIdentifiedSize) != 0) return ReadStatus::kChanged;

  ChecksumFold fold;
  fold.Update(block, kBlockSize);
  BodyReader body(file.get(), trailer.total_length, trailer.checksum);
  const uint8_t* data = nullptr;
  size_t length = 0;
  uint64_t offset = 0;
  if (!body.Next(&data, &length, &offset)) return ReadStatus::kUnreadable;

  EntryRecord record;
  const bool stored = GetU16(block + kStoredFlagOffset) == 1;
  bool record_ok = length >= kRecordSize && DecodeRecord(data, &record) && record.name_length != 0;
  const uint64_t begin = kRecordSize + uint64_t{record.name_length};
  const uint64_t end = begin + record.packed_length;
  if (record_ok && end > body.length()) record_ok = false;
  if (record_ok && stored && record.packed_length != record.unpacked_length) record_ok = false;
  if (!record_ok) {
    // Tell a damaged package (checksum) from a damaged record.
    do {
      fold.Update(data, length);
      if (!body.Next(&data, &length, &offset)) return ReadStatus::kUnreadable;
    } while (length > 0);
    return fold.Value() != trailer.checksum ? ReadStatus::kBadChecksum : ReadStatus::kBadRecord;
  }
  if (!out->Begin(record.unpacked_length)) return ReadStatus::kNoMemory;

  std::unique_ptr<InflateSink> inflater;
  if (!stored) {
    inflater = std::make_unique<InflateSink>(out, record.unpacked_length);
    if (!inflater->ready()) return ReadStatus::kNoMemory;
  }
  const auto write = [out](const uint8_t* p, size_t n) { return out->Write(p, n); };
  const auto inflate = [&inflater](const uint8_t* p, size_t n) { return inflater->Feed(p, n); };
  while (length > 0) {
    fold.Update(data, length);
    const bool passed = stored ? PassPacked(data, length, offset, begin, end, write)
                               : PassPacked(data, length, offset, begin, end, inflate);
    if (!passed) return ReadStatus::kOutputFailed;
    if (!body.Next(&data, &length, &offset)) return ReadStatus::kUnreadable;
  }
  if (!stored && !inflater->Finish()) return ReadStatus::kOutputFailed;
  if (fold.Value() != trailer.checksum) return ReadStatus::kBadChecksum;

  if (!stored) {
    switch (inflater->Result()) {
      case Z_OK:
        if (inflater->produced() != record.unpacked_length) return ReadStatus::kBadData;
        break;
      case Z_BUF_ERROR:  // all S bytes filled before the stream ended: accepted
        break;
      case Z_DATA_ERROR:
        // Not zlib data: with P = S the packed bytes are the entry.
        if (record.packed_length != record.unpacked_length) return ReadStatus::kBadData;
        if (!out->Restart() || !body.Rewind()) return ReadStatus::kOutputFailed;
        do {
          if (!body.Next(&data, &length, &offset)) return ReadStatus::kUnreadable;
          if (!PassPacked(data, length, offset, begin, end, write)) {
            return ReadStatus::kOutputFailed;
          }
        } while (length > 0);
        break;
      case Z_MEM_ERROR: return ReadStatus::kNoMemory;
      default: return ReadStatus::kBadData;
    }
  }
  // Checked by the identification: zero-terminated inside its field.
  info->name = reinterpret_cast<const char*>(identification + kNameOffset);
  info->unpacked_length = record.unpacked_length;
  info->packed_length = record.packed_length;
  info->stored = stored;
  info->time_stamp = GetU32(block + kTimeStampOffset);
  return ReadStatus::kOk;
}

// Clears `identification`, reads the first bytes of `path` into it and checks them.
bool IdentifyInto(const char* path, uint8_t* identification) {
  std::memset(identification, 0, kIdentifiedSize);
  if (path == nullptr) return false;
  ScopedFile file(nqk::OpenFile(path, NQK_ACCESS_READ, NQK_OPEN_EXISTING));
  if (!file.valid()) return false;
  const int32_t got = nqk::ReadFile(file.get(), identification, kIdentifiedSize, 1);
  return got == static_cast<int32_t>(kIdentifiedSize) && IsIdentified(identification);
}

// Compares the entry with expected bytes as they come, keeping none of them;
// it stops the read at the first difference.
class ComparingOutput final : public EntryOutput {
 public:
  ComparingOutput(const uint8_t* expected, size_t length) : expected_(expected), length_(length) {}
  bool Begin(uint32_t length) override {
    differs_ = length != length_;
    return !differs_;
  }
  bool Write(const uint8_t* data, size_t length) override {
    differs_ = length > length_ - at_ || std::memcmp(data, expected_ + at_, length) != 0;
    if (differs_) return false;
    at_ += length;
    return true;
  }
  bool Restart() override {
    at_ = 0;
    return true;
  }
  bool same() const { return !differs_ && at_ == length_; }
  bool differs() const { return differs_; }

 private:
  const uint8_t* expected_;
  size_t length_;
  size_t at_ = 0;
  bool differs_ = false;
};

}  // namespace

bool IdentifyPackage(const char* path) { return IdentifyInto(path, g_identification); }

char* IdentifiedName() { return reinterpret_cast<char*>(g_identification + kNameOffset); }

ReadStatus CheckPackage(const char* path, EntryInfo* info) {
  if (!IdentifyPackage(path)) return ReadStatus::kNotPackage;
  DiscardOutput discard;
  return ReadEntry(path, g_identification, &discard, info);
}

ReadStatus UnpackPackage(const char* path, const char* destination, EntryInfo* info,
                         OutputWay way) {
  if (!IdentifyPackage(path)) return ReadStatus::kNotPackage;
  if (!ResolveOutputPath(path, destination, IdentifiedName(), &info->output_path)) {
    return ReadStatus::kUnsafeName;
  }
  const std::string& output = info->output_path;
  const nqk::platform::PathKind kind = nqk::platform::QueryPathKind(output.c_str());
  if (kind == nqk::platform::PathKind::kDirectory) return ReadStatus::kOutputFailed;

  if (kind != nqk::platform::PathKind::kOther) {
    ReplacingOutput replacing;
    if (!replacing.Open(output, way == OutputWay::kBesideThenReplace)) {
      return ReadStatus::kOutputFailed;
    }
    FileOutput out(replacing.handle());
    const ReadStatus status = ReadEntry(path, g_identification, &out, info);
    if (status != ReadStatus::kOk) return status;
    return replacing.Commit() ? ReadStatus::kOk : ReadStatus::kOutputFailed;
  }
  // A device: nothing reaches it before the package has been checked.
  MemoryOutput held;
  const ReadStatus status = ReadEntry(path, g_identification, &held, info);
  if (status != ReadStatus::kOk) return status;
  ScopedFile device(nqk::OpenFile(output.c_str(), NQK_ACCESS_WRITE, NQK_OPEN_EXISTING));
  if (!device.valid() || !WriteAll(device.get(), held.data(), held.size()) || !device.Close()) {
    return ReadStatus::kOutputFailed;
  }
  return ReadStatus::kOk;
}

ReadStatus CompareWithPackage(const char* path, const uint8_t* expected, size_t length, EntryInfo* info,
                              bool* same) {
  *same = false;
  uint8_t identification[kIdentifiedSize];
  if (!IdentifyInto(path, identification)) return ReadStatus::kNotPackage;
  ComparingOutput compared(expected, length);
  const ReadStatus status = ReadEntry(path, identification, &compared, info);
  if (compared.differs()) {
    info->name = reinterpret_cast<const char*>(identification + kNameOffset);
    return ReadStatus::kOk;
  }
  *same = status == ReadStatus::kOk && compared.same();
  return status;
}

}  // namespace nqbundle
