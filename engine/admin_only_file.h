// Whether a file or folder can be changed only by administrators: what the
// engine trusts as the start of its signed-metadata checks must be.
#pragma once
#include <string>

namespace tess::engine {

// "" when the access list of `path` grants no change (write, append, delete,
// a new access list or owner) to Everyone, Authenticated Users, Users or
// Interactive; otherwise why not ("is writable by Everyone", "has no access
// list", "cannot be checked (error N)"). The owner is not judged: a file an
// administrator made is owned by the Administrators group or by an
// administrator.
std::string WhoElseMayWrite(const std::string& path);

}  // namespace tess::engine
