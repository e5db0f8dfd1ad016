/* The unzip plug-in "Tsexpand.dll": its one export and what it returns.
 * Callers load the library by file name and bind `unzip` by its undecorated
 * exported name; it uses the plain C calling convention on every target.
 */
#ifndef TSEXPAND_H
#define TSEXPAND_H

#ifdef _WIN32
#define TSEXPAND_CALL __cdecl
#else
#define TSEXPAND_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of `unzip`. 0 is success; every other value is a failure. */
enum UnzipResult {
  UNZIP_OK = 0,
  UNZIP_BAD_ARGUMENT = 1,       /* a null or empty path, or the destination is no existing folder */
  UNZIP_CANNOT_OPEN = 2,        /* the archive cannot be opened or read */
  UNZIP_NOT_AN_ARCHIVE = 3,     /* no zip end record, or the structure is damaged or truncated */
  UNZIP_ENCRYPTED = 4,          /* an entry is encrypted */
  UNZIP_MULTI_DISK = 5,         /* the archive spans several disks or parts */
  UNZIP_ZIP64 = 6,              /* the archive or an entry needs the zip64 extensions */
  UNZIP_UNSUPPORTED_METHOD = 7, /* an entry is neither stored nor deflated */
  UNZIP_UNSAFE_NAME = 8,        /* an entry name would not land inside the destination */
  UNZIP_NAME_CONFLICT = 9,      /* two entries name the same file, or a file and a folder */
  UNZIP_DAMAGED_DATA = 10,      /* entry data that does not inflate, or a size or CRC-32 mismatch */
  UNZIP_WRITE_FAILED = 11,      /* a folder or file could not be created or put in place */
  UNZIP_INTERNAL_ERROR = 12     /* out of memory or another unexpected fault */
};

/* Unpacks the zip archive `archive` into the existing folder `destination`
 * (both ANSI paths). Entries may be stored or deflated; folder entries end
 * with "/". Names flagged as UTF-8 are taken as UTF-8, others in the system's
 * OEM code page.
 *
 * The whole central directory is checked before anything is written: an
 * archive with any entry that could land outside the destination, that is
 * encrypted, spans disks, needs zip64 or uses another method is refused and
 * nothing is created. Each file is then inflated into a new file beside its
 * target and its size and CRC-32 checked; only when every entry has been
 * written and checked do the new files take their targets' places (one
 * replacing move each). A failure before that point removes the new files
 * and any folder this call created, so the destination is as it was. An
 * existing read-only target is not replaced (UNZIP_WRITE_FAILED, before any
 * move). Returns UNZIP_OK (0) when every entry is in place. */
int TSEXPAND_CALL unzip(const char* archive, const char* destination);

/* The function type callers bind. */
typedef int(TSEXPAND_CALL* UnzipProc)(const char* archive, const char* destination);

#ifdef __cplusplus
}
#endif

#endif /* TSEXPAND_H */
