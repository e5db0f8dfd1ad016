// The five manifest categories whose file is installed under one fixed name,
// whatever the line's target name: the language table, the security bulletin
// and the three policy lists. No Windows API: builds and runs natively.
#pragma once
#include <string>

// Which of the session's folders a fixed-name file lives in.
enum class InstallFolder { kInstall, kWindows, kSystem };

struct FixedName {
  const char* category;  // compared exactly, case-sensitive
  InstallFolder folder;  // where the file is placed and renamed
  const char* fileName;  // the name it gets there
};

// The fixed name of `category` ("Language" -> install folder "tsmsg.txt",
// "Bulletin" -> system folder "tsadvis.ini", "DefaultAllow" -> "tspermit.lst",
// "PolicyIP" -> "tshosts.lst", "PolicyPort" -> "tsgates.lst", the last three in
// the install folder), or null for any other category ("language" included).
const FixedName* FindFixedName(const std::string& category);
