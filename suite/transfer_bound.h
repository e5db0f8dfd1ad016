// The most bytes a download of one of the suite's files may bring. A server
// (or whoever sits between it and the client) can send a body of any length;
// the engine stops a transfer once it passes its bound, so an endless or
// oversized body can never fill the disk. No Windows API: builds and runs
// natively.
#pragma once
#include <string>

namespace tess {

// The bound for the engine's configuration packages (the engine descriptor
// engine.ui, the product configuration and the manifest tsman.ui), whose
// sizes no manifest line states: 64 MiB, far above any real one (a manifest
// line is at most 511 characters).
constexpr long long kConfigurationPackageBound = 64LL * 1024 * 1024;

// The largest package that can hold an entry of `unpackedBytes` bytes stored
// under `storedName`: the identification block (96 bytes), the entry record
// (21 bytes), the stored name, the packed data at zlib's worst case (its
// compressBound: n + n/4096 + n/16384 + n/33554432 + 13, which also covers
// data kept unpacked) and the trailer (8 bytes). -1 when `unpackedBytes` is
// negative or so large that the bound would not fit in a long long.
long long PackageTransferBound(long long unpackedBytes, const std::string& storedName);

}  // namespace tess
