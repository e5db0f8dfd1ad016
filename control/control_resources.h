// Resource identifiers of SarvikVT.OCX (SarvikVT.rc).
#pragma once

#define IDS_SARVIKVT 1          // "SarvikVT Control": the control's type name
#define IDS_SARVIKVT_PPG 2      // "SarvikVT Property Page": the page's type name
#define IDS_SARVIKVT_PPG_CAPTION 200  // "General": the page's title
#define IDB_SARVIKVT 1          // the toolbox picture, 16 x 15
#define IDD_PROPPAGE_SARVIKVT 200     // the property page
#define IDD_LAUNCH_DIALOG 201         // the panel
#define IDB_LOGO 203            // the suite's logo on the panel, 146 x 87
#define IDB_MARK 204            // the small mark beside the name, 20 x 20
#define IDC_LOGO 1001
#define IDC_MARK 1002
#define IDC_NAME 1003
#define IDC_PAGE_TEXT 1004
