#pragma once
// Banner text of the numeric core, shown beside the signal routines' (DspForQuorbel) by the
// design-time editors.

#include <string>

inline std::string QuorbelBanner = "Quorbel: numeric core (vectors, matrices, linear algebra)";
