// Shows the progress window during a slow transfer, for a picture of it
// (scripts/progress-picture): the tests' build of the engine downloads a plan
// of three packages from a server inside this program; the first arrives at
// once, the second slowly. When the second one has begun, the window's
// rectangle on the screen ("left top width height") is written to the file
// named by the first argument, and the transfer goes on for `seconds` (the
// second argument, 10 when missing) before the program ends.
//
//   progress_picture.exe MARKER-FILE [SECONDS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine_seam.h"
#include "http_server.h"
#include "proc_address.h"

namespace {

std::string Body(size_t size) {
  std::string body(size, ' ');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

HWND FindProgressWindow() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM out) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char className[64] = {};
        GetClassNameA(window, className, sizeof className);
        if (process != GetCurrentProcessId() || std::string(className) != "#32770" || !IsWindowVisible(window))
          return TRUE;
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: progress_picture MARKER-FILE [SECONDS]\n");
    return 2;
  }
  const std::string marker = argv[1];
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;

  tess_http::HttpServer server;
  if (!server.ok()) {
    std::fprintf(stderr, "progress_picture: %s\n", server.error().c_str());
    return 1;
  }
  const std::string body = Body(60000);
  server.Allow("/PACK/tsengine.pak", tess_http::Response::Ok(body));
  // The second package: a piece every 250 ms for `seconds`.
  const size_t pieces = static_cast<size_t>(seconds > 0 ? seconds : 1) * 4;
  server.Allow("/PACK/tsmanager.pak", tess_http::Response::Ok(body).Slow(body.size() / pieces + 1, 250));
  server.Allow("/PACK/tsskin.pak", tess_http::Response::Ok(body));

  const HMODULE engine = LoadLibraryA("TsfetchV_seam.dll");
  if (!engine) {
    std::fprintf(stderr, "progress_picture: cannot load TsfetchV_seam.dll\n");
    return 1;
  }
  const auto planFile = tess::ProcAddress<decltype(&TessSeamPlanFile)>(engine, "TessSeamPlanFile");
  const auto downloadPlan = tess::ProcAddress<decltype(&TessSeamDownloadPlanFiles)>(engine, "TessSeamDownloadPlanFiles");
  if (!planFile || !downloadPlan) return 1;
  planFile("tsengine.pak", "TsEngine.dll", 60000);
  planFile("tsmanager.pak", "TsManager.exe", 60000);
  planFile("tsskin.pak", "TsSkin.zip", 60000);

  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string work = std::string(temp) + "progress_picture";
  CreateDirectoryA(work.c_str(), nullptr);

  // Once the second package is asked for, the window shows the first one's
  // share; a second later it has painted the second one's name.
  std::thread watcher([&] {
    if (!server.WaitForRequests(2, 30000)) return;
    Sleep(1000);
    const HWND window = FindProgressWindow();
    RECT rect = {};
    if (!window || !GetWindowRect(window, &rect)) return;
    if (FILE* out = std::fopen(marker.c_str(), "w")) {
      std::fprintf(out, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
      std::fclose(out);
    }
  });

  const int ok = downloadPlan(server.base_url().c_str(), work.c_str(), 1);
  watcher.join();
  for (const char* name : {"tsengine.pak", "tsmanager.pak", "tsskin.pak"}) DeleteFileA((work + "\\" + name).c_str());
  RemoveDirectoryA(work.c_str());
  FreeLibrary(engine);
  return ok ? 0 : 1;
}
