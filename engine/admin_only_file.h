// Whether only administrators can change a file or folder, as what the
// engine trusts must be: the root that the TrustRoot policy names, and the
// stored signed metadata with its folder.
//
// An allow-list. The owner (who may always rewrite the access list) must be
// Administrators, SYSTEM or TrustedInstaller, and every entry of the access
// list that grants a change must name one of those three. A change is any
// of: write or append data (add a file or a folder), write extended
// attributes or attributes, delete, delete a child, WRITE_DAC, WRITE_OWNER,
// and the generic write and all rights. An entry that denies grants nothing
// and is not counted either way; an inherited entry counts like any other;
// an inherit-only entry (passed on to new children only) does not apply. No
// access list at all lets everyone change it.
//
// The folders on its path are judged too, up to the root of its volume,
// since whoever can remove or rename an entry of a folder (or rewrite the
// folder's access list) can put another file in its place. The folder that
// holds it is judged by the same rule (no one else may add a file beside
// it). Each folder above that one must be owned by the three, and grant no
// one else delete, delete a child, WRITE_DAC, WRITE_OWNER or generic all:
// creating a new entry there cannot displace the one the path goes through,
// and Windows lets Authenticated Users create folders at the root of the
// system volume.
//
// Under Wine (which has one account and keeps no security descriptor of a
// file: it reports every file of the Unix user that runs it as owned by that
// account, with full access for it, and maps the Unix "other" bits to
// Everyone), the account that runs the engine counts as an administrator
// too. On Windows it never does: an administrator's account SID keeps its
// rights in the same user's unelevated processes.
#pragma once
#include <string>

namespace tess::engine {

// "" when only administrators can change `path` (file or folder) and every
// folder on its path; otherwise why not, as a phrase that follows the path:
// "is writable by Users", "is owned by S-1-5-21-...", "is in C:\keys, which
// is writable by Everyone", "has no access list", "cannot be checked (error
// N)".
std::string WhoElseMayWrite(const std::string& path);

// How a security descriptor is judged: as the object or the folder that
// holds it, or as a folder further up its path.
enum class AccessReach { kObject, kFolderAbove };

// The judgement of one security descriptor (absolute or self-relative,
// holding its owner and access list): "" or why not, as above.
std::string WhoElseMayChange(const void* descriptor, AccessReach reach);

}  // namespace tess::engine
