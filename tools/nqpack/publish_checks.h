// What the publisher writes into the server's configuration files, and the
// refusals that keep every published line one that clients take: the
// engine's own manifest splitting (ParseManifestLine) and selection
// (IsLineSelected) judge each manifest line, the plain-file-name rule
// (tess::IsPlainFileName) judges every name and the URL-safe-name rule
// (tess::IsUrlSafeName) every name the clients append to a URL. No Windows
// API and no file access.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "publish_description.h"

namespace nqpack {

// The manifest's [FILE] line of `entry`:
//   package=target,CRC,destination type,selection value,category,0,size
// (the sixth field is not read by clients and is written as "0").
std::string ComposeManifestLine(const SuiteFileEntry& entry, const std::string& crc, uint64_t size);

// The product configuration's [ENGINE] line of `entry`:
//   package=target,CRC,0,server folder,0,size
std::string ComposeEngineLine(const EngineFileEntry& entry, const std::string& crc, uint64_t size);

// The file names that clients keep in their work folder beside the fetched
// packages; no package or target name may meet them (compared without case).
std::vector<std::string> WorkFolderNames(const std::string& productConfig);

// Judges a parsed description. `fileSizes` and `engineSizes` give the size of
// each row's suite file (same order as the rows). Appends one refusal per row
// at most (its first fault), and one per clash of names. Refused:
//  - a column that would break the line format: a "," or "=", a character
//    outside printable ASCII, more than 19 characters, a line over 511;
//  - a target or package name that is not a plain file name, a package or
//    product-configuration name that is not URL-safe (tess::IsUrlSafeName:
//    letters, digits and - . _ ~ ! $ & ' ( ) + @), a server folder that is
//    not "/"-separated such names (no empty, "." or ".." segment);
//  - a destination type other than "1", "2", "4"; a category that no
//    installation would ever select; a fixed-name category ("Language",
//    "Bulletin", "DefaultAllow", "PolicyIP", "PolicyPort") whose
//    destination type is not its fixed name's folder;
//  - a size over 2147483647 bytes (clients count sizes in 32 bits);
//  - an engine version that is empty, over 259 characters or not printable
//    ASCII;
//  - two rows whose names meet in the clients' work folder, or two files
//    that would land on one server path (compared without case).
void CheckDescription(const Description& description, const std::vector<uint64_t>& fileSizes,
                      const std::vector<uint64_t>& engineSizes, std::vector<DescriptionError>* errors);

// Clients that read a section with GetPrivateProfileSectionA into a buffer of
// 32,767 characters (zero-terminated lines, ended by an empty one) see only
// the lines that fit whole. How many of `lines`, from the first, fit; all of
// them when the section needs at most 32,767 characters.
constexpr size_t kOldSectionLimit = 32767;
size_t LinesWithinOldSectionLimit(const std::vector<std::string>& lines);

// The characters such a buffer needs for `lines`: each line with its zero,
// and the zero that ends the list.
size_t SectionBufferLength(const std::vector<std::string>& lines);

// The publisher's warning for the section [`section`] of `file` when it is
// longer than 32,767 characters; empty when it is not.
std::string OldSectionLimitWarning(const std::string& file, const std::string& section,
                                   const std::vector<std::string>& lines);

}  // namespace nqpack
