/* The package library "nqbundle": its exported functions and the records they
 * share with callers. Callers load the library by file name and bind each
 * function by its undecorated exported name (plain C calling convention).
 *
 * Truth results are 16-bit: 1 for success or yes, 0 for failure or no.
 * Nothing the library returns is to be freed by the caller, except what the
 * caller allocates through the library's own memory functions.
 * The library is not reentrant: calls must not overlap.
 */
#ifndef NQBUNDLE_H
#define NQBUNDLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Packer functions ---------------------------------------------------- */

/* Packs the file `source` into the package `package` (created or truncated).
 * The entry name is the source's base name, 1 to 23 characters. A work file
 * "nqc.tmp" is made in the current directory and removed again. 1 when the
 * package was written and the work file removed. */
int16_t NqPackUI(const char* source, const char* package);

/* Checks and unpacks `package`. `destination` null or "" writes the entry into
 * the package's own folder under its stored name; a destination ending with a
 * folder separator writes the stored name into that folder; any other text is
 * the exact output path. A stored name that could leave the folder is refused.
 * The output is replaced only once the entry has been read completely and
 * checked. 1 when the entry was written. */
int16_t NqUnpackUI(const char* package, const char* destination);

/* 1 when the first 84 bytes of `path` identify a package (banner, tag, entry
 * name); neither the checksum nor the data is examined. */
int16_t NqIsPackUI(const char* path);

/* The stored entry name of `package`, or null when it is not a package. The
 * text lives in the library's identification buffer and is overwritten by the
 * next call of NqIsPackUI, NqUnpackUI, NqUnpackUI_FileName or
 * NqUnpackUI_FileSize; the pointer stays the same. */
char* NqUnpackUI_FileName(const char* package);

/* Reads and checks the whole package and returns the entry's length, or 0 on
 * any failure (also the length of an empty entry). */
uint32_t NqUnpackUI_FileSize(const char* package);

/* The standard CRC-32 (IEEE 802.3, as zlib's crc32) of the whole file, or
 * 0xFFFFFFFF when it cannot be opened or read. */
uint32_t NqMakeCRC32(const char* path);

/* The interface version text "1.0.0.6" (static; the same pointer every time). */
const char* GetNqcVersion(void);

/* Function types for binding the packer functions by name. */
typedef int16_t (*NqPackUIProc)(const char* source, const char* package);
typedef int16_t (*NqUnpackUIProc)(const char* package, const char* destination);
typedef int16_t (*NqIsPackUIProc)(const char* path);
typedef char* (*NqUnpackUIFileNameProc)(const char* package);
typedef uint32_t (*NqUnpackUIFileSizeProc)(const char* package);
typedef uint32_t (*NqMakeCRC32Proc)(const char* path);
typedef const char* (*GetNqcVersionProc)(void);

/* ---- Codes of the file functions ---------------------------------------- */

#define NQK_ACCESS_READ 1u         /* read; others may read too */
#define NQK_ACCESS_WRITE 2u        /* write; others may write too */
#define NQK_ACCESS_READWRITE 4u    /* both; others may write too */
#define NQK_CREATE_ALWAYS 0x10000u /* create, replacing an existing file */
#define NQK_OPEN_EXISTING 0x20000u /* open an existing file only */
#define NQK_ORIGIN_CURRENT 1u
#define NQK_ORIGIN_BEGIN 2u
#define NQK_ORIGIN_END 4u
/* Any other access, disposition or origin value goes to the system as it is. */

#define NQK_KIND_VMFS 1   /* "\\.\VMFS\" device: recognised, unsupported */
#define NQK_KIND_BOOT 2   /* "\\.\BOOT\" device: recognised, unsupported */
#define NQK_KIND_PROC 4   /* "\\.\PROC\" device: recognised, unsupported */
#define NQK_KIND_FILE 8   /* ordinary file */
#define NQK_KIND_MEMORY 16 /* "\\.\VMEM\<decimal address>" memory file */

/* Attribute bits as the system reports them. */
#define NQK_ATTRIBUTE_READONLY 0x01u
#define NQK_ATTRIBUTE_DIRECTORY 0x10u
#define NQK_ATTRIBUTE_INVALID 0xFFFFFFFFu

/* ---- Records ------------------------------------------------------------- */

/* A block of memory that a memory file stands for; built by the caller with
 * NqkCreateMemory(Ex) for the record and its data. Closing the memory file
 * releases both. */
typedef struct NqkMemoryObject {
  uint32_t reserved1;
  uint32_t reserved2;
  uint32_t length; /* bytes of data */
  void* data;
} NqkMemoryObject;

/* Extended file handle, made by NqkOpenFileEx. Addresses and the system handle
 * are pointer-sized. */
typedef struct NqkFileEx {
  uint16_t kind;     /* NQK_KIND_* */
  uint32_t position; /* memory files: current position */
  uint32_t mode;     /* access OR disposition given at open */
  NqkMemoryObject* memory; /* memory files */
  uint32_t length;   /* ordinary files: length at open */
  intptr_t handle;   /* ordinary files: the system handle */
} NqkFileEx;

/* Folder enumeration record, provided by the caller. */
typedef struct NqkFindRecord {
  intptr_t handle; /* system search handle */
  uint32_t reserved;
  uint32_t count;     /* entries delivered so far */
  int16_t is_folder;  /* 1 when the current entry is a folder */
  char folder[1025];  /* searched folder with a trailing separator */
  char full_path[1025];
  char name[260];
} NqkFindRecord;

/* Date and time, provided by the caller. */
typedef struct NqkTime {
  int32_t second;
  int32_t minute;
  int32_t hour;
  int32_t day;         /* 1-31 */
  int32_t month;       /* 1-12 */
  int32_t year;        /* full year */
  int32_t day_of_week; /* 0 = Sunday .. 6 */
} NqkTime;

/* Singly linked list node. The item is pointer-sized and never interpreted. */
typedef struct NqkListNode {
  uint32_t key;
  uintptr_t item;
  struct NqkListNode* next;
} NqkListNode;

/* MFS stack node: the four data of NqkMFSAdd stored 4th, 2nd, 3rd, 1st. */
typedef struct NqkMFSNode {
  uint32_t data4;
  uint32_t data2;
  uint32_t data3;
  uint32_t data1;
  struct NqkMFSNode* older;
  struct NqkMFSNode* newer;
} NqkMFSNode;

/* MFS control record: the newest node, then twice the first node ever pushed. */
typedef struct NqkMFSControl {
  NqkMFSNode* newest;
  NqkMFSNode* first;
  NqkMFSNode* first_again;
} NqkMFSControl;

/* ---- Files --------------------------------------------------------------- */

intptr_t NqkOpenFile(const char* path, uint32_t access, uint32_t disposition); /* handle or -1 */
int16_t NqkCloseFile(intptr_t handle);
/* Reads size*count bytes: the number read, or -1 when none were read. */
int32_t NqkReadFile(intptr_t handle, void* buffer, uint32_t size, uint32_t count);
/* Writes size*count bytes: size*count, or -1 on failure. */
int32_t NqkWriteFile(intptr_t handle, const void* buffer, uint32_t size, uint32_t count);
uint32_t NqkSetFilePointer(intptr_t handle, int32_t distance, uint32_t origin); /* 0xFFFFFFFF on failure */
uint32_t NqkGetFileLength(intptr_t handle); /* low 32 bits */
int16_t NqkSetFileLength(intptr_t handle, uint32_t length);

NqkFileEx* NqkOpenFileEx(const char* path, uint32_t access, uint32_t disposition);
int16_t NqkCloseFileEx(NqkFileEx** handle);
int32_t NqkReadFileEx(NqkFileEx* handle, void* buffer, uint32_t size, uint32_t count);
int32_t NqkWriteFileEx(NqkFileEx* handle, const void* buffer, uint32_t size, uint32_t count);
int32_t NqkSetFilePointerEx(NqkFileEx* handle, int32_t distance, uint32_t origin);
int32_t NqkGetFileLengthEx(NqkFileEx* handle);

uint32_t NqkGetAttributes(const char* path);
int16_t NqkSetAttributes(const char* path, uint32_t attributes);
int16_t NqkCopyFile(const char* source, const char* destination);
int32_t NqkCopyFileEx(const char* source, const char* destination, uint32_t offset, uint32_t count);
int16_t NqkDeleteFile(const char* path);
int16_t NqkMoveFile(const char* old_path, const char* new_path);
int16_t NqkMakeDirectory(const char* path);
int16_t NqkRemoveDirectory(const char* path);
int16_t NqkIsDirectory(const char* path);

int16_t NqkFindFileList(const char* folder, NqkFindRecord* record);
int16_t NqkFindNextFile(NqkFindRecord* record);
int16_t NqkCloseFindFile(NqkFindRecord* record);

/* ---- Lists and the MFS stack --------------------------------------------- */

void NqkInitLinkedList(NqkListNode* node, uintptr_t item, uint32_t key);
int16_t NqkAddLinkedList(NqkListNode** list, uintptr_t item, uint32_t key);
uintptr_t NqkFindKeyLinkedList(NqkListNode** list, uint32_t key, int16_t remove);
uintptr_t NqkDeleteLinkedList(NqkListNode** list);
NqkListNode* NqkDeleteLinkedListRecv(NqkListNode* first);
uintptr_t NqkGetLinkedListItem(NqkListNode* first);
uintptr_t NqkGetLinkedListItemRecv(NqkListNode* first);
int16_t NqkMFSAdd(NqkMFSControl** stack, uint32_t data1, uint32_t data2, uint32_t data3, uint32_t data4);
NqkMFSNode* NqkMFSPopItem(NqkMFSControl** stack);

/* ---- Memory -------------------------------------------------------------- */

void* NqkCreateMemory(uint32_t size);
void* NqkCreateMemoryEx(uint32_t size, const char* source_file, int32_t line);
void* NqkDestroyMemory(void* block);
void* NqkDestroyMemoryEx(void* block);
void* NqkMalloc(uint32_t size);
int32_t NqkMallocFree(void* block);
void* NqkSetMemory(void* block, int32_t value, uint32_t size);
void* NqkCopyMemory(void* destination, const void* source, uint32_t size);
void* NqkMoveMemory(void* destination, const void* source, uint32_t size);

/* ---- Time, console, text ------------------------------------------------- */

void NqkGetCurrentTime(NqkTime* time);
int16_t NqkGetFileTime(const char* path, NqkTime* time);
int16_t NqkSetFileTime(const char* path, const NqkTime* time);
int32_t NqkGetChar(void);
int32_t NqkPrintf(const char* format, ...);
int16_t NqkSPrintf(char* destination, const char* format, ...);
char* NqkStrcat(char* destination, const char* source);
char* NqkStrchr(const char* text, int16_t character);
int32_t NqkStrcmp(const char* a, const char* b);
char* NqkStrcpy(char* destination, const char* source);
uint32_t NqkStrlen(const char* text);
char* NqkStrstr(const char* text, const char* pattern);
int32_t NqkToupper(int32_t character);
int32_t NqkTolower(int32_t character);
int32_t NqkStrnicmp(const char* a, const char* b, uint32_t count);
char* NqkStrncpy(char* destination, const char* source, uint32_t count);
char* NqkStrlwr(char* text);
char* NqkStrtok(char* text, const char* delimiters);

#ifdef __cplusplus
}
#endif

#endif /* NQBUNDLE_H */
