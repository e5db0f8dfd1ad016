// The persistence medium of a stream (IStream): the control's saved state.
// Values follow one another in the exchange order, names are not stored:
// a 32-bit integer as 4 bytes, little-endian; a string as its byte count
// (4 bytes, little-endian) followed by its ANSI bytes, no terminator.
//
// Loading fails (Failed() true) on a short stream or a string longer than
// kMaxStreamText bytes; a failed load changes no property (see
// ExchangePersistedState). Saving fails when the stream takes fewer bytes than
// given. The stream is borrowed: the caller keeps it alive.
#pragma once
#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "property_exchange.h"

namespace tess::control {

// Longer strings mark a stream as broken: no setting is ever this long.
constexpr std::uint32_t kMaxStreamText = 1u << 20;

class StreamExchange : public PropExchange {
 public:
  enum class Mode { kLoad, kSave };
  StreamExchange(IStream* stream, Mode mode);

  bool IsLoading() const override { return mode_ == Mode::kLoad; }
  bool ExchangeString(const char* name, std::string* value) override;
  bool ExchangeLong(const char* name, std::int32_t* value) override;
  bool Failed() const override { return failed_; }

 private:
  bool ReadBytes(void* out, ULONG count);
  bool WriteBytes(const void* data, ULONG count);
  bool ReadU32(std::uint32_t* value);
  bool WriteU32(std::uint32_t value);

  IStream* stream_;
  Mode mode_;
  bool failed_ = false;
};

}  // namespace tess::control
