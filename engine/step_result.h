// What a step of the update session reports back to the session: success, or
// the warning that tells the user why it failed; and whether it put a file in
// place (also when it failed part-way). The session shows the warning, clears
// its continue flag and records the installed flag from it, and decides what
// runs next. No Windows API: builds and runs natively.
//
// Every member is a plain value or a pointer to static text, so a result can
// be made in one module and read in another.
#pragma once
#include "language_messages.h"

namespace tess::engine {

struct StepResult {
  bool ok;
  // On failure: the warning to show (subject to the session's rules for
  // boxes); an id of null fails without a warning.
  LanguageMessage warning;
  // On failure: why, in a few words for developers (static text); never shown.
  const char* why;
  // A file was put in place.
  bool placedFile;

  static constexpr StepResult Success(bool placedFile = false) {
    return StepResult{true, LanguageMessage{nullptr, nullptr}, nullptr, placedFile};
  }
  static constexpr StepResult Failure(const LanguageMessage& warning, const char* why, bool placedFile = false) {
    return StepResult{false, warning, why, placedFile};
  }
  static constexpr StepResult SilentFailure(const char* why, bool placedFile = false) {
    return StepResult{false, LanguageMessage{nullptr, nullptr}, why, placedFile};
  }
};

}  // namespace tess::engine
