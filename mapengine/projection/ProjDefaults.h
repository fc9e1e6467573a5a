// The defaults file "proj_def.dat": sections headed "<name>" list
// parameters that a projection set-up adds when they are not given. The
// "<general>" section applies to every projection, then the section named
// after the projection; "+no_defs" turns both off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The parameters a projection set-up takes as given; a defaults file adds
// to them only while they are fewer.
constexpr size_t kProjMaxParams = 100;

// The file to read: "proj_def.dat" in the user's data folder, else beside
// the program; empty when there is none.
std::string ProjDefaultsPath();

// Adds the defaults of text (the file's contents) to params, each written
// without its leading '+' ("ellps=WGS84"), until params holds limit of
// them. A parameter already in params is never replaced, and no ellipsoid
// is added when the figure of the Earth is given in any other way.
void ProjApplyDefaults(const std::string& text, std::vector<std::string>& params, size_t limit = SIZE_MAX);

// Reads the file of ProjDefaultsPath (when there is one) and applies it,
// then the program's own defaults: what PROJ 9 needs given for the
// projections that PROJ 4's own defaults file used to complete.
void ProjApplyDefaultsFile(std::vector<std::string>& params);
// The file of ProjDefaultsPath alone, up to kProjMaxParams parameters: a
// file of thousands would take each set-up a minute to merge.
void ProjApplyFileDefaults(std::vector<std::string>& params);

// A projection PROJ 9 no longer has under its old name ("mpoly") becomes
// the one it kept ("imw_p"); the defaults of the new name then apply.
void ProjRenameRetired(std::vector<std::string>& params);
