/*
 * A table of the five fixed-name categories. FindFixedName scans it in order and returns a pointer
 * into the static table, which stays valid while the program runs.
 */
#include "fixed_names.h"

namespace {

constexpr FixedName kFixedNames[] = {
    {"Language", InstallFolder::kInstall, "tsmsg.txt"},
    {"Bulletin", InstallFolder::kSystem, "tsadvis.ini"},
    {"DefaultAllow", InstallFolder::kInstall, "tspermit.lst"},
    {"PolicyIP", InstallFolder::kInstall, "tshosts.lst"},
    {"PolicyPort", InstallFolder::kInstall, "tsgates.lst"},
};

}  // namespace

const FixedName* FindFixedName(const std::string& category) {
  for (const FixedName& row : kFixedNames)
    if (category == row.category) return &row;
  return nullptr;
}
