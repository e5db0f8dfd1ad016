/*
 * Saves and loads the control's state as little-endian bytes through a borrowed IStream. failed_
 * is sticky: a null stream, a short read or write, or an oversized string sets it. After that,
 * every exchange returns false without touching the stream.
 */
#include "stream_exchange.h"

#include <string>

namespace tess::control {

StreamExchange::StreamExchange(IStream* stream, Mode mode) : stream_(stream), mode_(mode) {
  if (!stream_) failed_ = true;
}

bool StreamExchange::ReadBytes(void* out, ULONG count) {
  if (failed_) return false;
  // A stream may hand out fewer bytes per call than asked: keep reading until
  // it has given all or nothing more comes.
  auto* cursor = static_cast<BYTE*>(out);
  while (count > 0) {
    ULONG got = 0;
    const HRESULT hr = stream_->Read(cursor, count, &got);
    // got == 0 stops an endless loop at the end of the stream; got > count would wrap count
    // around.
    if (FAILED(hr) || got == 0 || got > count) {
      failed_ = true;
      return false;
    }
    cursor += got;
    count -= got;
  }
  return true;
}

bool StreamExchange::WriteBytes(const void* data, ULONG count) {
  if (failed_) return false;
  // A zero count writes nothing, so an empty string costs only its 4-byte length.
  if (count == 0) return true;
  ULONG written = 0;
  if (FAILED(stream_->Write(data, count, &written)) || written != count) failed_ = true;
  return !failed_;
}

bool StreamExchange::ReadU32(std::uint32_t* value) {
  BYTE bytes[4] = {};
  if (!ReadBytes(bytes, sizeof bytes)) return false;
  *value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

bool StreamExchange::WriteU32(std::uint32_t value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return WriteBytes(bytes, sizeof bytes);
}

bool StreamExchange::ExchangeString(const char*, std::string* value) {
  if (!IsLoading()) {
    // Saving enforces the loading limit, so a saved stream always loads back.
    if (value->size() > kMaxStreamText) {
      failed_ = true;
      return false;
    }
    const auto size = static_cast<std::uint32_t>(value->size());
    return WriteU32(size) && WriteBytes(value->data(), size);
  }
  std::uint32_t size = 0;
  if (!ReadU32(&size)) return false;
  if (size > kMaxStreamText) {
    failed_ = true;
    return false;
  }
  std::string text(size, '\0');
  if (size > 0 && !ReadBytes(&text[0], size)) return false;
  // The settings are C strings in every store; a NUL ends the text.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  *value = std::move(text);
  return true;
}

bool StreamExchange::ExchangeLong(const char*, std::int32_t* value) {
  if (!IsLoading()) return WriteU32(static_cast<std::uint32_t>(*value));
  std::uint32_t raw = 0;
  if (!ReadU32(&raw)) return false;
  *value = static_cast<std::int32_t>(raw);
  return true;
}

}  // namespace tess::control
