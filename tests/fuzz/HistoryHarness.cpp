// The landscape tool's job history read as the tool reads it, then a job appended as after a
// download: the file must still read afterwards, with the new job in it.

#include "FuzzSupport.h"

#include "Terrafetch/History.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("TerrafetchHistory.xml", data, size);
    const HistoryFile before = ReadHistoryFile(path);
    if (before.loaded) {
        std::vector<HistoryJob> rows = before.jobs;
        SortHistoryRows(rows, 1, true);
        for (const HistoryJob& job : rows)
            for (int column = 0; column < HistoryColumnCount; ++column)
                HistoryCellText(job, column);
    }
    HistoryJob job;
    job.jobDate = "2024-04-20 10:00:00";
    job.north = "45";
    job.south = "44";
    job.west = "-115";
    job.east = "-114";
    job.destination = "/tmp/land.zip";
    if (!AppendHistory(path, job))
        return 0;
    const HistoryFile after = ReadHistoryFile(path);
    if (!after.loaded || after.jobs.empty() || after.jobs.back().destination != job.destination) {
        std::fprintf(stderr, "an append left a history that does not read back\n");
        std::abort();
    }
    return 0;
}
