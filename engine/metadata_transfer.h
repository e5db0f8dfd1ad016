// The signed metadata's files fetched as every file of the engine is: from
// "<base>/metadata/<name>" of the update server and then its mirrors, with
// the same trust of each address and redirect, bounded by the byte count
// the verification allows for the file, into the install folder's work
// folder (source.workFolder), never the user's temporary folder: the engine
// may run elevated, and a name there can be planted by anyone.
#pragma once
#include <string>

#include "client_interfaces.h"
#include "file_fetch.h"

namespace tess::engine {

class MetadataTransfer final : public tess::tuf::MetadataFetcher {
 public:
  explicit MetadataTransfer(const FetchSource& source) : source_(source) {}
  // Each transfer lands in a file of its own, made new by this call in the
  // work folder (made when missing) and removed before it returns;
  // "no work folder" or "no file in the work folder (error N)" when there
  // is none to be had.
  tess::tuf::FetchResult Fetch(const std::string& name, std::uint64_t max_bytes) override;

 private:
  const FetchSource source_;
};

}  // namespace tess::engine
