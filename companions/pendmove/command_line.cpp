#include "command_line.h"

namespace tspend {
namespace {

bool ParseCount(const std::string& text, unsigned long* count) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  *count = value;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      line.help = true;
    } else if (arg == "--stop-after") {
      if (i + 1 == args.size() || !ParseCount(args[i + 1], &line.stop_after)) {
        line.error = "--stop-after needs a count from 1";
        return line;
      }
      ++i;
    } else if (arg.empty()) {
      line.error = "the install directory is empty";
      return line;
    } else if (arg[0] == '-') {
      line.error = "unknown option " + arg;
      return line;
    } else if (line.has_install_dir) {
      line.error = "more than one install directory";
      return line;
    } else {
      line.has_install_dir = true;
      line.install_dir = arg;
    }
  }
  return line;
}

const char* HelpText() {
  return "Usage: Tspend.exe [INSTALL_DIR]\n"
         "\n"
         "Carries out the pending moves recorded in INSTALL_DIR\\tspend.cfg (by default\n"
         "the folder Tspend.exe lies in). Each section \"1\", \"2\", ... names a staged\n"
         "file (FROM, a \"$\" name) and its final path (TO). Sections are carried out in\n"
         "numeric order, each with one MoveFileExA(FROM, TO, MOVEFILE_REPLACE_EXISTING),\n"
         "and each leaves the list once done, so a run after a crash finishes the rest\n"
         "and repeats nothing. The list is deleted once it is empty.\n"
         "\n"
         "A record is refused (taken out of the list; its staged file is left alone)\n"
         "unless FROM is a \"$\" file and TO is FROM's name without the \"$\" in the same\n"
         "folder (or TO is FROM itself: a file that keeps its \"$\" name), both are\n"
         "absolute paths without \".\", \"..\", wildcards, streams or device names, and\n"
         "the folder is the install, the Windows or the system directory. A record\n"
         "whose target is in use stays in the list for a later run; one whose FROM does\n"
         "not exist is dropped.\n"
         "\n"
         "One line per record on standard output says what happened:\n"
         "  [N] moved | already in place | kept: in use | kept: <error> |\n"
         "      refused: <why> | dropped: nothing staged   followed by \": FROM -> TO\"\n"
         "\n"
         "Exit codes (the highest that applies):\n"
         "  0  every record done, or no list\n"
         "  1  some records kept for a later run\n"
         "  2  some records refused\n"
         "  3  bad usage, or the list cannot be read or rewritten\n"
         "\n"
         "Options:\n"
         "  --help          this text\n"
         "  --stop-after N  for tests only: end at once with exit code 99 right after the\n"
         "                  N-th successful move, before its record leaves the list, as a\n"
         "                  crash at that moment would\n";
}

}  // namespace tspend
