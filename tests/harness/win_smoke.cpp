/*
 * Returns 1 when this process has a nonzero id, else 0.
 */
#include <windows.h>
int harness_placeholder() { return GetCurrentProcessId() != 0; }
