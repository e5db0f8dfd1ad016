// Text, formatted output, console key and clock services of the kernel layer.
// Letter case is ASCII only. Strtok keeps one position for the whole process.
// Printf formats into 512 bytes (longer output is cut to 511 characters) and
// writes to standard output; it returns the number of characters written.
// SPrintf cannot know the caller's buffer: the caller must make it large
// enough; it returns 4 whatever was written.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "nqbundle.h"

namespace nqk {

char* Strcat(char* destination, const char* source);
char* Strchr(const char* text, int16_t character);
int32_t Strcmp(const char* a, const char* b);
char* Strcpy(char* destination, const char* source);
uint32_t Strlen(const char* text);
char* Strstr(const char* text, const char* pattern);
int32_t Toupper(int32_t character);
int32_t Tolower(int32_t character);
int32_t Strnicmp(const char* a, const char* b, uint32_t count);
char* Strncpy(char* destination, const char* source, uint32_t count);
char* Strlwr(char* text);
char* Strtok(char* text, const char* delimiters);

int32_t VPrintf(const char* format, va_list arguments);
int16_t VSPrintf(char* destination, const char* format, va_list arguments);
int32_t GetChar();
void CurrentLocalTime(NqkTime* time);

}  // namespace nqk
