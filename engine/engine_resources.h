// Resource identifiers of the download engine (TsfetchV.rc). Plain macros, so
// that the resource compiler and the C++ sources share them.
#pragma once

// String table: texts shown without a message-table lookup.
#define IDS_FINDING_UPDATE_FILES 1  // first file-name text of the progress window
#define IDS_DECOMPRESS_ERROR 7      // a fetched package cannot be unpacked (deferred installation)

// The progress window (dialog template) and its controls.
#define IDD_PROGRESS_WINDOW 9000
#define IDC_OVERALL_PROGRESS 9000   // progress bar, 0 to 100
#define IDC_FILE_NAME 9003          // name of the file being fetched
#define IDC_HEADING 9004            // title line
#define IDC_PROCESSING_LABEL 9005   // label in front of the percentage
#define IDC_PERCENT 20006           // percentage of the whole update
#define IDC_FILE_NAME_LABEL 20007   // label in front of the file name
