// Where the program keeps its settings and the user's own files, and how
// derived file names are made.
#pragma once

#include <string>

struct stat;

namespace plat {

// $XDG_CONFIG_HOME/Orvandel/Chronovista (default ~/.config/...), without a
// trailing '/'. Missing folders are created with mode 0700 when create is
// true; a folder that cannot be created shows up when a file in it is used.
// Empty when a folder on the way is another user's or open to others (no
// home puts it under /tmp, where anyone may make it first) or the
// program's own two are not private: nothing is to be read or written
// there. That is said once on the standard error.
std::string ConfigDir(bool create = true);

// $XDG_DATA_HOME/Orvandel/Chronovista (default ~/.local/share/...), as above.
std::string UserDataDir(bool create = true);

// name in UserDataDir(create); empty when that is.
std::string UserDataFile(const std::string& name, bool create = true);

// A folder of this user's own, not a link; st is filled from it.
bool IsOwnFolder(const std::string& path, struct stat* st);

// A folder of this user's own, not a link, that others may not write in.
bool IsPrivateFolder(const std::string& path);

// $XDG_RUNTIME_DIR without a trailing '/'; empty when it is not set or not
// an absolute path.
std::string RuntimeDir();

// Replaces the extension of the file name (from the last '.' after the last
// '/') by ext, keeping the case of the rest; appends ".ext" when the name
// has no extension. ext may be given with or without its leading '.'; an
// empty ext removes the extension.
std::string ReplaceExtension(const std::string& path, const std::string& ext);

// The folder a path names its file in: up to its last '/', "/" for a
// file at the root, "." for a bare name.
std::string FolderOf(const std::string& path);

// Renames NAME to the first of NAME.bad, NAME.bad.2, ... NAME.bad.9 not
// yet there, replacing none of them, so that every damaged copy kept aside
// stays. The name given; empty when all are there (errno EEXIST) or the
// rename fails.
std::string KeepAsideAnew(const std::string& path);

// Creates path and its missing parents with the given mode. False when a
// component cannot be created or is not a folder.
bool MakeDirs(const std::string& path, unsigned mode = 0700);

}  // namespace plat
