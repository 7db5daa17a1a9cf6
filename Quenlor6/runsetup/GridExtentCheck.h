#pragma once
// The extent check of a gridded wind file picked for a run: the grid must cover the run's
// analysis area to within half a landscape cell.

#include <string>

class CRun;

// False after a message ("Error opening ..." or the extent message); a grid without a
// geotransform is taken unchecked.
bool CheckGridExtent(const std::string& path, const CRun& run);
