// What a step of an update is given: the session's settings and folders, the
// mode, the package library it may use, the plan, the progress sink, the
// pending-move list and the signed metadata. A step reads and uses these and reports what happened
// as a StepResult; it never reaches the session itself.
#pragma once
#include <windows.h>

#include <string>

#include "file_fetch.h"
#include "install_location.h"
#include "packages_fetched_ahead.h"
#include "pending_moves.h"
#include "plugin_binding.h"
#include "progress_sink.h"
#include "session_settings.h"
#include "signed_metadata.h"
#include "update_plan.h"

namespace tess::engine {

struct StepContext {
  const SessionSettings& settings;  // read at load
  HINSTANCE instance;               // the engine's module (its strings)
  InstallFolders folders;           // install, Windows and system folders
  std::string workDir;              // "<install folder>\update"
  bool copyDown;                    // copy-down mode: files are staged, not placed
  int showProgress;                 // the caller's show-window flag
  FetchSource sourceServer;         // the update server (the page's URL) and its mirrors
  FetchSource engineServer;         // the engine server (UrlEngine)
  LibraryPlaces libraryPlaces;      // where the package library and the plug-in are loaded from
  PackageLibrary& packer;
  UpdatePlan& plan;
  ProgressSink& progress;
  PendingMoveList& pendingMoves;
  SignedMetadata& metadata;         // the refreshed signed metadata (inactive without a trusted root)
  PackagesFetchedAhead fetchedAhead;  // packages checked before the first file is placed (signed updates)
};

}  // namespace tess::engine
