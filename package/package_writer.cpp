#include "package_writer.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kernel/kernel_platform.h"
#include "kernel/nqfileio.h"
#include "kernel/nqstring.h"
#include "body_scramble.h"
#include "entry_name.h"
#include "package_checksum.h"
#include "package_io.h"
#include "package_layout.h"
#include "replacing_output.h"
#include "work_file.h"

namespace nqbundle {
namespace {

// zlib's compress() into an S-byte buffer, run as a stream: the same bytes
// (compress is one deflate call with Z_FINISH, and deflate's output does not
// depend on how its input and output are cut into pieces), handed on as they
// come, and given up as soon as they no longer fit in S bytes.
class Compressor {
 public:
  explicit Compressor(uint32_t limit) : limit_(limit), out_(kChunk) {
    std::memset(&z_, 0, sizeof(z_));
    ready_ = deflateInit(&z_, Z_DEFAULT_COMPRESSION) == Z_OK;
  }
  ~Compressor() {
    if (ready_) deflateEnd(&z_);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  bool ready() const { return ready_; }
  bool overflowed() const { return overflowed_; }
  uint64_t produced() const { return z_.total_out; }

  // Compresses the next piece of input; `emit` receives the output. False
  // when zlib fails or `emit` does.
  template <typename Emit>
  bool Feed(const uint8_t* data, size_t length, bool last, Emit&& emit) {
    if (overflowed_) return true;
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(length);
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
      z_.next_out = out_.data();
      z_.avail_out = static_cast<uInt>(out_.size());
      const int error = deflate(&z_, flush);
      if (error != Z_OK && error != Z_STREAM_END && error != Z_BUF_ERROR) return false;
      const size_t n = out_.size() - z_.avail_out;
      if (z_.total_out > limit_) {
        overflowed_ = true;  // compress() would answer Z_BUF_ERROR
        return true;
      }
      if (n > 0 && !emit(out_.data(), n)) return false;
      if (error == Z_STREAM_END) return true;
      if (z_.avail_in == 0 && !last && z_.avail_out != 0) return true;
    }
  }

 private:
  uint64_t limit_;
  Buffer out_;
  z_stream z_;
  bool ready_ = false;
  bool overflowed_ = false;
};

// The package checksum over the block and the unscrambled body (record, name,
// packed data), from the packed data's fold.
uint32_t WholeChecksum(const uint8_t* block, const uint8_t* record_bytes, const std::string& name,
                       const ChecksumFold& packed_fold) {
  ChecksumFold whole;
  whole.Update(block, kBlockSize);
  whole.Update(record_bytes, kRecordSize);
  whole.Update(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  whole.Append(packed_fold);
  return whole.Value();
}

// Writes the package: the block, the body scrambled, the trailer. `read_body`
// fills (data, n, offset) with the unscrambled body's next n bytes. It
// replaces an existing package only once it is complete; a device gets the
// bytes directly.
template <typename ReadBody>
PackStatus WritePackage(const char* package, const uint8_t* block, uint32_t checksum, uint64_t body_length,
                        ReadBody&& read_body) {
  const nqk::platform::PathKind kind = nqk::platform::QueryPathKind(package);
  if (kind == nqk::platform::PathKind::kDirectory) return PackStatus::kPackageFailed;
  const bool device = kind == nqk::platform::PathKind::kOther;
  ReplacingOutput replacing;
  ScopedFile direct;
  if (device) {
    direct.Reset(nqk::OpenFile(package, NQK_ACCESS_WRITE, NQK_CREATE_ALWAYS));
    if (!direct.valid()) return PackStatus::kPackageFailed;
  } else if (!replacing.Open(package)) {
    return PackStatus::kPackageFailed;
  }
  const intptr_t out = device ? direct.get() : replacing.handle();
  if (!WriteAll(out, block, kBlockSize)) return PackStatus::kPackageFailed;
  const BodyScrambler scrambler(ScrambleStart(checksum), ScrambleStep(checksum), body_length);
  Buffer body(body_length < kChunk ? static_cast<size_t>(body_length) : kChunk);
  for (uint64_t done = 0; done < body_length; done += body.size()) {
    const size_t n = static_cast<size_t>(body_length - done < body.size() ? body_length - done : body.size());
    if (!read_body(body.data(), n, done)) return PackStatus::kWorkFileFailed;
    scrambler.Apply(body.data(), n, done);
    if (!WriteAll(out, body.data(), n)) return PackStatus::kPackageFailed;
  }
  uint8_t trailer[kTrailerSize];
  PutU32(trailer, static_cast<uint32_t>(kBlockSize + body_length));
  PutU32(trailer + 4, checksum);
  if (!WriteAll(out, trailer, kTrailerSize)) return PackStatus::kPackageFailed;
  if (!(device ? direct.Close() : replacing.Commit())) return PackStatus::kPackageFailed;
  return PackStatus::kOk;
}

}  // namespace

PackStatus PackFile(const char* source, const char* package, const NqkTime* time, PackInfo* info) {
  if (source == nullptr || package == nullptr) return PackStatus::kBadName;
  const std::string name = BaseName(source);
  info->name = name;
  if (name.size() > kMaxNameLength || !IsSafeEntryName(name)) return PackStatus::kBadName;
  const uint64_t prefix_length = kBlockSize + kRecordSize + name.size();

  NqkTime now;
  if (time == nullptr) nqk::CurrentLocalTime(&now);
  uint8_t block[kBlockSize];
  BuildBlock(name, 0, EncodeTimeStamp(time != nullptr ? *time : now), block);

  // The work file is made new, but a source or package that is the file
  // "nqc.tmp" would still be removed as a left work file: refused first.
  if (nqk::platform::SameExistingFile(source, kWorkFileName) ||
      nqk::platform::SameExistingFile(package, kWorkFileName)) {
    return PackStatus::kIsWorkFile;
  }
  WorkFile work;
  const PackStatus created = work.Create();
  if (created != PackStatus::kOk) return created;
  const bool source_is_work = nqk::platform::SameExistingFile(source, kWorkFileName);
  if (source_is_work || nqk::platform::SameExistingFile(package, kWorkFileName)) {
    // A path that named no file before now names the new work file: a
    // missing source, or a package path that is another spelling of it.
    return source_is_work ? PackStatus::kSourceUnreadable : PackStatus::kIsWorkFile;
  }
  ScopedFile in(nqk::OpenFile(source, NQK_ACCESS_READ, NQK_OPEN_EXISTING));
  if (!in.valid()) return PackStatus::kSourceUnreadable;
  uint64_t source_length = 0;
  if (!nqk::platform::FileLength(in.get(), &source_length)) return PackStatus::kSourceUnreadable;
  if (prefix_length + source_length > kMaxTotalLength) return PackStatus::kSourceTooLarge;
  const uint32_t unpacked_length = static_cast<uint32_t>(source_length);

  // The work file: block, a record to be filled in, the name, the packed data.
  uint8_t record_bytes[kRecordSize] = {};
  if (!WriteAll(work.handle(), block, kBlockSize) ||
      !WriteAll(work.handle(), record_bytes, kRecordSize) ||
      !WriteAll(work.handle(), reinterpret_cast<const uint8_t*>(name.data()), name.size())) {
    return PackStatus::kWorkFileFailed;
  }

  // One pass over the source: its checksum, and the compressed stream.
  Compressor compressor(unpacked_length);
  if (!compressor.ready()) return PackStatus::kCompressFailed;
  ChecksumFold unpacked_fold, packed_fold;
  bool work_ok = true;
  const auto emit = [&](const uint8_t* data, size_t length) {
    packed_fold.Update(data, length);
    work_ok = WriteAll(work.handle(), data, length);
    return work_ok;
  };
  Buffer chunk(source_length < kChunk ? static_cast<size_t>(source_length) : kChunk);
  uint64_t done = 0;
  do {
    const size_t n = static_cast<size_t>(
        source_length - done < chunk.size() ? source_length - done : chunk.size());
    if (n > 0 && !ReadExact(in.get(), chunk.data(), n)) return PackStatus::kSourceUnreadable;
    unpacked_fold.Update(chunk.data(), n);
    done += n;
    if (!compressor.Feed(chunk.data(), n, done == source_length, emit)) {
      return work_ok ? PackStatus::kCompressFailed : PackStatus::kWorkFileFailed;
    }
  } while (done < source_length);

  EntryRecord record;
  record.name_length = static_cast<uint16_t>(name.size());
  record.unpacked_length = unpacked_length;
  record.unpacked_checksum = unpacked_fold.Value();
  const bool stored = compressor.overflowed();
  if (stored) {
    // The stream does not fit in S bytes: the data is the source itself.
    BuildBlock(name, 1, GetU32(block + kTimeStampOffset), block);
    packed_fold = unpacked_fold;
    if (!nqk::platform::SeekTo(in.get(), 0) || !nqk::platform::SeekTo(work.handle(), prefix_length)) {
      return PackStatus::kWorkFileFailed;
    }
    for (done = 0; done < source_length; done += chunk.size()) {
      const size_t n = static_cast<size_t>(
          source_length - done < chunk.size() ? source_length - done : chunk.size());
      if (!ReadExact(in.get(), chunk.data(), n)) return PackStatus::kSourceUnreadable;
      if (!WriteAll(work.handle(), chunk.data(), n)) return PackStatus::kWorkFileFailed;
    }
    if (!nqk::platform::SetEndOfFileAt(work.handle(), prefix_length + source_length)) {
      return PackStatus::kWorkFileFailed;
    }
  }
  in.Close();
  record.packed_length = stored ? unpacked_length : static_cast<uint32_t>(compressor.produced());
  record.packed_checksum = packed_fold.Value();
  EncodeRecord(record, record_bytes);
  if (!nqk::platform::SeekTo(work.handle(), 0) || !WriteAll(work.handle(), block, kBlockSize) ||
      !WriteAll(work.handle(), record_bytes, kRecordSize)) {
    return PackStatus::kWorkFileFailed;
  }

  const uint64_t total_length = prefix_length + record.packed_length;
  const uint32_t checksum = WholeChecksum(block, record_bytes, name, packed_fold);
  if (!nqk::platform::SeekTo(work.handle(), kBlockSize)) return PackStatus::kWorkFileFailed;
  const PackStatus written = WritePackage(package, block, checksum, total_length - kBlockSize,
                                          [&work](uint8_t* data, size_t n, uint64_t) {
                                            return ReadExact(work.handle(), data, n);
                                          });
  if (written != PackStatus::kOk) return written;

  info->unpacked_length = unpacked_length;
  info->packed_length = record.packed_length;
  info->stored = stored;
  info->package_length = total_length + kTrailerSize;
  if (!work.Remove()) return PackStatus::kWorkFileKept;
  return PackStatus::kOk;
}

PackStatus PackBytes(const std::string& name, const uint8_t* data, size_t length, const char* package,
                     const NqkTime* time, PackInfo* info) {
  info->name = name;
  if (package == nullptr || name.size() > kMaxNameLength || !IsSafeEntryName(name)) return PackStatus::kBadName;
  if (data == nullptr && length > 0) return PackStatus::kSourceUnreadable;
  const uint64_t prefix_length = kBlockSize + kRecordSize + name.size();
  if (prefix_length + length > kMaxTotalLength) return PackStatus::kSourceTooLarge;
  const uint32_t unpacked_length = static_cast<uint32_t>(length);

  NqkTime now;
  if (time == nullptr) nqk::CurrentLocalTime(&now);
  uint8_t block[kBlockSize];
  BuildBlock(name, 0, EncodeTimeStamp(time != nullptr ? *time : now), block);

  // The body in memory: a record to be filled in, the name, the packed data.
  std::vector<uint8_t> body(kRecordSize);
  body.insert(body.end(), name.begin(), name.end());
  // Packed data never exceeds the bytes (past that they are stored).
  body.reserve(body.size() + length);
  Compressor compressor(unpacked_length);
  if (!compressor.ready()) return PackStatus::kCompressFailed;
  ChecksumFold unpacked_fold, packed_fold;
  unpacked_fold.Update(data, length);
  const auto emit = [&](const uint8_t* piece, size_t n) {
    packed_fold.Update(piece, n);
    body.insert(body.end(), piece, piece + n);
    return true;
  };
  // zlib counts its input in 32 bits: fed in pieces, as PackFile feeds it.
  size_t done = 0;
  do {
    const size_t n = length - done < kChunk ? length - done : kChunk;
    if (!compressor.Feed(data + done, n, done + n == length, emit)) return PackStatus::kCompressFailed;
    done += n;
  } while (done < length);

  EntryRecord record;
  record.name_length = static_cast<uint16_t>(name.size());
  record.unpacked_length = unpacked_length;
  record.unpacked_checksum = unpacked_fold.Value();
  const bool stored = compressor.overflowed();
  if (stored) {
    // The stream does not fit in S bytes: the data is the bytes themselves.
    BuildBlock(name, 1, GetU32(block + kTimeStampOffset), block);
    packed_fold = unpacked_fold;
    body.resize(kRecordSize + name.size());
    body.insert(body.end(), data, data + length);
  }
  record.packed_length = stored ? unpacked_length : static_cast<uint32_t>(compressor.produced());
  record.packed_checksum = packed_fold.Value();
  EncodeRecord(record, body.data());

  const uint32_t checksum = WholeChecksum(block, body.data(), name, packed_fold);
  const PackStatus written =
      WritePackage(package, block, checksum, body.size(), [&body](uint8_t* piece, size_t n, uint64_t offset) {
        std::memcpy(piece, body.data() + offset, n);
        return true;
      });
  if (written != PackStatus::kOk) return written;
  info->unpacked_length = unpacked_length;
  info->packed_length = record.packed_length;
  info->stored = stored;
  info->package_length = prefix_length + record.packed_length + kTrailerSize;
  return PackStatus::kOk;
}

}  // namespace nqbundle
