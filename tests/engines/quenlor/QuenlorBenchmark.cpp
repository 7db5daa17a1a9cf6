// Times whole launches of the basic engine on a generated 2000 x 2000 landscape:
// fixed moistures with every output, then a 3-day conditioning period.
// Usage: quenlor_engine_benchmark [processors] [size]
#include "engines/quenlor/Quenlor.h"
#include "platform/core/OpenMpWait.h"
#include "tests/engines/quenlor/TestLandscape.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>

using quenlortest::TestLandscape;
using quenlortest::WriteText;

namespace {

// Twenty keywords stand between the two output markers, one to a line. TORCHINGINDEX and
// CROWNINGINDEX are not among them, so neither launch is timed with those two.
const char* Outputs =
    "#SELECTED QUENLOR OUTPUTS\nFLAMELENGTH:\nINTENSITY:\nSPREADRATE:\nHEATAREA:\nCROWNSTATE:\n"
    "CROWNFRACTIONBURNED:\nSOLARRADIATION:\nFUELMOISTURE1:\nFUELMOISTURE10:\nFUELMOISTURE100:\n"
    "FUELMOISTURE1000:\nMIDFLAME:\nHORIZRATE:\nMAXSPREADDIR:\nMAXSPOT:\nMAXSPOT_DIR:\n"
    "MAXSPOT_DX:\nELLIPSEDIM_A:\nELLIPSEDIM_B:\nELLIPSEDIM_C:\n"
    "#SPREAD_VECTORS\n#MAX_SPOT_VECTORS\n#END SELECTED QUENLOR OUTPUTS\n";

// Builds the text of an inputs file. With conditioning set, the period and its hourly weather go
// in ahead of the wind lines; the moistures, wind, crown method and outputs are the same for both
// runs.
std::string Inputs(int processors, bool conditioning) {
    std::ostringstream s;
    s << "Quenlor-Inputs-File-Version-1\nFUEL_MOISTURES_DATA: 1\n0 6 7 8 60 90 10\n\n";
    if (conditioning) {
        s << "CONDITIONING_PERIOD_START: 07 01 1300\nCONDITIONING_PERIOD_END: 07 04 1300\n"
          << "RAWS_ELEVATION: 1500\nRAWS_UNITS: English\nRAWS: 74\n";
        // h counts hours from midnight on July 1. 12 to 85 gives 74 records, the number written
        // after RAWS. The first is 1200 on day 1, an hour before the period starts; the last, 85 =
        // 3 * 24 + 13, is 1300 on day 4, where it ends.
        for (int h = 12; h <= 85; ++h) {
            const int day = 1 + h / 24, hour = h % 24;
            // A daily sine wave with its peak at 1500: sin(6 * pi / 12) = 1 gives about 90 degrees
            // and 20 % humidity. At 0300 it is -1, giving about 60 degrees and 70 %. The casts
            // below drop the fraction.
            const double t = 75 + 15 * std::sin((hour - 9) * 3.14159 / 12);
            const double rh = 45 - 25 * std::sin((hour - 9) * 3.14159 / 12);
            s << "2024 7 " << day << " " << (hour < 10 ? "0" : "") << hour << "00 " << static_cast<int>(t)
              << " " << static_cast<int>(rh) << " 0.00 8 225 10 \n";
        }
    }
    s << "WIND_SPEED: 15\nWIND_DIRECTION: 225\nWIND_SPEED_UNITS: 0 (mph @ 20')\n"
      << "FOLIAR_MOISTURE_CONTENT: 100.000000\nCROWN_FIRE_METHOD: ScottReinhardt\nNUMBER_PROCESSORS: "
      << processors << "\n"
      << Outputs;
    return s.str();
}

// Returns the wall seconds of the launch alone; reading the landscape and the inputs happens
// before the clocks start. When the inputs do not load it returns 0 and leaves cpuSeconds as it
// was, so the caller must look at rc before dividing by either.
double Time(CQuenlor& engine, const std::string& lcp, const std::string& inputs, int& rc,
            double& cpuSeconds) {
    engine.SetLandscapeFile(lcp.c_str());
    engine.ResetQuenlorProgress();
    rc = engine.CommandFileLoad(inputs.c_str());
    if (rc != QUENLOR_OK)
        return 0;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    rc = engine.LaunchQuenlor(0);
    cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, and max lifts that to the lowest value allowed:
    // 1 processor here, a side of 10 cells below.
    const int processors = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const int size = argc > 2 ? std::max(10, std::atoi(argv[2])) : 2000;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quenlor_engine_benchmark";
    std::filesystem::create_directories(dir);
    const std::string lcp = (dir / "bench.lcp").string();

    const TestLandscape land = quenlortest::BenchmarkLandscape(size);
    if (!land.WriteLcp(lcp)) {
        std::fprintf(stderr, "cannot write %s\n", lcp.c_str());
        return 1;
    }
    // The cast comes before the product, which as an int would overflow from a side of 46341 on.
    const double cells = static_cast<double>(size) * size;
    int status = 0;
    // Both runs read the one landscape file, but each has its own engine, so nothing computed for
    // the fixed moistures is left over when the conditioned launch is timed.
    for (bool conditioning : {false, true}) {
        const std::string inputs = (dir / (conditioning ? "conditioned.txt" : "fixed.txt")).string();
        WriteText(inputs, Inputs(processors, conditioning));
        CQuenlor engine;
        int rc = 0;
        double cpuSeconds = 0;
        const double seconds = Time(engine, lcp, inputs, rc, cpuSeconds);
        // A failed launch only marks the exit status. The loop goes on to the other run, and the
        // temporary folder is still removed at the end.
        if (rc != QUENLOR_OK) {
            std::fprintf(stderr, "launch failed: %s\n", engine.CommandFileError(rc));
            status = 1;
            continue;
        }
        // CPU time gives the per-core rate even on a busy machine.
        std::printf("%s: %d x %d cells, %d processors: %.3f s (target %s), %.0f cells/s per processor, "
                    "%.0f cells per CPU second\n",
                    conditioning ? "3-day conditioning" : "fixed moistures, all outputs", size, size,
                    processors, seconds, conditioning ? "< 5 s" : "< 1 s", cells / seconds / processors,
                    cells / cpuSeconds);
    }
    std::filesystem::remove_all(dir);
    return status;
}
