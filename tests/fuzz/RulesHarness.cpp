// A landscape edit rules file read against a document with a small landscape, then written again.

#include "DocUse.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/landtools/LcpRulesFile.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The bytes of a 12 x 9 corner of the sample landscape, made once.
const std::string& LandscapeBytes() {
    // The static's initializer runs on the first call only; later inputs reuse the bytes without
    // building the landscape again.
    static const std::string bytes = [] {
        sample::Landscape small = sample::BuildLandscape(1);
        // Copied before the cut, since the loop empties each band of small and refills it from
        // here, row by row.
        const sample::Landscape big = small;
        small.columns = 12;
        small.rows = 9;
        for (int b = 0; b < sample::BandCount; ++b) {
            small.bands[b].clear();
            for (int r = 0; r < small.rows; ++r)
                for (int c = 0; c < small.columns; ++c)
                    small.bands[b].push_back(big.At(b, r, c));
        }
        // The writer works on a path, so the landscape goes through a file and is read back into
        // memory.
        const std::string path = fuzz::Folder() + "/made.lcp";
        std::string error;
        sample::WriteLandscape(small, path, error);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& landscape = LandscapeBytes();
    fuzz::Scope scope;
    const std::string path = fuzz::WriteFile("rules.xml", data, size);
    fuzz::Host host;
    CQNL4Doc doc(&host);
    // Loaded before the rules are read, because the rules reader takes the document.
    doc.LoadLandscape(fuzz::WriteFile("land.lcp", landscape));
    LcpRulesFileContents contents = ReadLcpRulesFile(path, doc);
    // These pointers only borrow the rules; contents owns them and must stay alive until the write
    // below is done.
    std::vector<LcpRule*> rules;
    for (auto& rule : contents.Rules)
        rules.push_back(rule.get());
    WriteLcpRulesFile(rules, fuzz::Folder() + "/again.xml");
    return 0;
}
