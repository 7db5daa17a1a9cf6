#pragma once
// Numbered work files made in numbers (a grid theme's cells each): the first free number from 1,
// reserved by exclusive create as ReserveNumberedFile does (WorkFiles.h), but found without trying
// again every name this program already holds, so making N files costs about N creates, not N^2/2.

#include <string>
#include <string_view>

namespace platform {

// "folder/N.ext" for the lowest N this program gave back (ReleaseNumberedFile) that is still
// free, else the first free N past every number it handed out or found taken in that folder.
// Names freed by another program below those are not looked at again. The file is created empty
// and 0600; empty result when the folder is not writable.
std::string ReserveNumberedFileInSeries(std::string_view folder, std::string_view extension);
// Removes a file ReserveNumberedFileInSeries made and gives its number back for the next one.
void ReleaseNumberedFile(const std::string& path);

// How many numbered names were found taken by the creates of this process so far (a cost figure
// for tests and benchmarks).
long NumberedNamesFoundTaken();

} // namespace platform
