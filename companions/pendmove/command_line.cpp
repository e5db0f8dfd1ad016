/*
 * Parses Tspend.exe's arguments into a CommandLine and supplies its help text. ParseCommandLine
 * walks the arguments once, left to right. Flags set booleans, the two options check and take the
 * argument that follows them, and the one remaining positional argument becomes the install
 * directory. Parsing stops at the first error, which is returned in `error` along with whatever
 * had been set before it.
 */
#include "command_line.h"

namespace tspend {
namespace {

// A decimal count from 1: only digits, no leading zero (so "0" and "007" fail), and at most 9
// digits, so the largest value, 999999999, fits in a 32-bit unsigned long without overflow.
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

// Names of the two events the hold waits on are made from it, so it stays in
// the plain characters every object namespace takes.
bool IsHoldName(const std::string& text) {
  // At most 64 characters; an empty name is refused.
  if (text.empty() || text.size() > 64) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help and version only set flags and parsing goes on, so an error in a later argument is
    // still reported.
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--stop-after") {
      // The value must be the next argument: "--stop-after" given last, or followed by "-3" or
      // "0", is an error. On success the ++i below skips the value so it is not read as an install
      // directory.
      if (i + 1 == args.size() || !ParseCount(args[i + 1], &line.stop_after)) {
        line.error = "--stop-after needs a count from 1";
        return line;
      }
      ++i;
    } else if (arg == "--hold-before-move") {
      if (i + 1 == args.size() || !IsHoldName(args[i + 1])) {
        line.error = "--hold-before-move needs a name of letters, digits, \"-\" and \"_\"";
        return line;
      }
      // ++i both picks up the value and moves the loop past it.
      line.hold_name = args[++i];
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
  // The text is one string literal built from adjacent pieces, so the returned pointer stays valid
  // for the whole run.
  return "Usage: Tspend.exe [INSTALL_DIR]\n"
         "\n"
         "Carries out the pending moves recorded in INSTALL_DIR\\tspend.cfg (by default\n"
         "the folder Tspend.exe lies in). Each section \"1\", \"2\", ... names a staged\n"
         "file (FROM, a \"$\" name) and its final path (TO). Sections are carried out in\n"
         "numeric order, each leaves the list once done, so a run after a crash finishes\n"
         "the rest and repeats nothing. The list is deleted once it is empty.\n"
         "\n"
         "FROM and its folder are opened once, without following links, and held so\n"
         "that neither can be renamed or replaced; the checks below are made on what\n"
         "was opened, and the file is renamed through that handle onto TO's name in\n"
         "that same folder, replacing what is there.\n"
         "\n"
         "A record is refused (taken out of the list; its staged file is left alone)\n"
         "unless FROM is a \"$\" file and TO is FROM's name without the \"$\" in the same\n"
         "folder (or TO is FROM itself: a file that keeps its \"$\" name), both are\n"
         "absolute paths without \".\", \"..\", wildcards, streams or device names, and\n"
         "the folder is the install, the Windows or the system directory. It is also\n"
         "refused when FROM or its folder is a link or junction, FROM is not a plain\n"
         "file or has a second name (a hard link), FROM leads to another file than it\n"
         "names, or TO's long name is not FROM's without the \"$\" (TO given by the\n"
         "short name of another file). A record whose target is in use stays in the\n"
         "list for a later run; one whose FROM does not exist is dropped.\n"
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
         "  --version       the version of Tspend.exe\n"
         "  --stop-after N  for tests only: end at once with exit code 99 right after the\n"
         "                  N-th successful move, before its record leaves the list, as a\n"
         "                  crash at that moment would\n"
         "  --hold-before-move NAME\n"
         "                  for tests only: once the first record to move has been opened\n"
         "                  and checked, signal the event NAME.held and wait for the event\n"
         "                  NAME.go before moving it\n";
}

}  // namespace tspend
