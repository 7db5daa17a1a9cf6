// The landscape service's answers: a JSON answer tokenised and its values looked up as the job
// does; with a second part, the downloaded zip whose entries are renamed after the destination.

#include "FuzzSupport.h"

#include "Terrafetch/LandscapeJob.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    const auto parts = fuzz::SplitParts(data, size, "\n--part--\n");
    const std::string answer(parts[0]);
    std::vector<jsmntok_t> tokens;
    const int count = TokenizeJsonObject(answer, tokens, 4096);
    if (count > 0)
        for (const char* key : {"jobId", "jobStatus", "messages", "value", "url", "error", "results"})
            GetJsonValue(answer, tokens.data(), key, count);
    if (parts.size() > 1) {
        const std::string zip = fuzz::WriteFile("download.zip", parts[1]);
        RenameZipEntries(zip, GetDestinationBaseName(fuzz::Folder() + "/land.tif"));
    }
    return 0;
}
