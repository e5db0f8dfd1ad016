// transfer_driver.exe URL PATH: one resumable Transfer() of URL into PATH
// through the tests' build of the engine (TsfetchV_seam.dll), for the
// end-to-end tests against a real web server. Prints "error N (WHY),
// attempts M"; exit code 0 when the file arrived whole, 1 when the transfer
// failed, 2 for bad usage or a missing engine.
#include <windows.h>

#include <cstdio>

#include "engine_seam.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: transfer_driver URL PATH\n");
    return 2;
  }
  HMODULE engine = LoadLibraryA("TsfetchV_seam.dll");
  if (!engine) {
    std::fprintf(stderr, "transfer_driver: TsfetchV_seam.dll cannot be loaded\n");
    return 2;
  }
  auto transfer = reinterpret_cast<decltype(&TessSeamTransfer)>(
      reinterpret_cast<void*>(GetProcAddress(engine, "TessSeamTransfer")));
  if (!transfer) return 2;
  TessSeamTransferRequest request = {};
  request.urls = argv[1];
  request.path = argv[2];
  request.maxBytes = -1;
  request.resumable = 1;
  request.retries = 2;
  request.cancelAfterBytes = -1;
  TessSeamTransferOutcome outcome = {};
  transfer(&request, 0, &outcome);
  std::printf("error %d (%s), attempts %d\n", outcome.error, outcome.why, outcome.attempts);
  std::fflush(stdout);
  FreeLibrary(engine);
  return outcome.error == 0 ? 0 : 1;
}
