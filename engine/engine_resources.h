// Resource identifiers of the download engine (TsfetchV.rc). Plain macros, so
// that the resource compiler and the C++ sources share them.
#pragma once

// String table: texts shown without a message-table lookup.
#define IDS_FINDING_UPDATE_FILES 1  // first file-name text of the progress window
#define IDS_DECOMPRESS_ERROR 7      // a fetched package cannot be unpacked (deferred installation)
