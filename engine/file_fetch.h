// One transfer of the engine from a URL into a local file, with the progress
// window when it is shown: the window's messages run at every progress
// notice, a cancel by the user aborts the transfer, and a completed transfer
// moves the overall percentage.
#pragma once
#include <string>

#include "progress_sink.h"

namespace tess::engine {

// Downloads `url` into `localPath` (DownloadToFile: 2xx, announced length,
// stall limit), dropping a cached copy of the URL first when `dropCachedCopy`
// is set. With showWindow 0 no window, no percentage and no cancel;
// otherwise the progress window is made when there is none (and the
// percentage display switched on then). 1 on success, else 0 with the debug
// line "[QTESS] FetchUrl failed: <url> (<why>)"; the caller reports it. A
// failed transfer may leave a partial file at `localPath`.
int FetchUrl(ProgressSink& progress, const std::string& url, const std::string& localPath, int showWindow,
             bool dropCachedCopy = true);

}  // namespace tess::engine
