#include "url_transfer.h"

// Not built yet: every transfer fails.

std::string TransferResult::Describe() const { return ok() ? "ok" : "failed"; }

TransferResult DownloadToFile(const std::string&, const std::string&, bool, TransferObserver*) {
  return TransferResult();
}

DWORD TransferStallSeconds() { return 60; }
