// The fixture zip the stubs serve, for every Terrafetch test program.
#include "LandscapeJobFixture.h"
#include "StubService.h"
#include "platform/core/Paths.h"

#include <cstdlib>
#include <filesystem>

namespace stubtest {

std::string SharedZip() {
    static const std::string zip = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "terrafetch_zip_XXXXXX").string();
        return mkdtemp(pattern.data()) ? MakeServiceZip(pattern) : std::string();
    }();
    static const RemoveAtExit cleanup(platform::GetFolder(zip));
    return zip;
}

} // namespace stubtest
