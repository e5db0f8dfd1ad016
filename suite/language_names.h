// The language names of the engine's message files. Pure logic.
#pragma once
#include <string>

// The name for a Windows language identifier, by its primary language (the
// low 10 bits): "Chinese", "German", "Spanish", "Japanese", "Korean",
// "Portuguese", and "English" for every other language.
std::string MessageLanguageName(unsigned languageId);
