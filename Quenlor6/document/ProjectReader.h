#pragma once
// Reads a project's lines through a ProjectArchive and its members from the data zip, in the
// order the writer put them: the document's parts in ProjectReader.cpp, each run's common block in
// ProjectRunReader.cpp, the travel-time, treatment, growth and effects blocks in
// ProjectRunKindReader.cpp.

#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/ProjectFileFormat.h"
#include "Quenlor6/runs/Owned.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/CFormat.h"
#include "platform/core/OleDateTime.h"
#include "platform/core/Paths.h"
#include "platform/core/Zip.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQuenlor2WorkArea;
class CRun;
class CThemeLegendData;
class CWVLegendData;
class CWindVectorTheme;

namespace projectfile {

class ProjectReader {
public:
    ProjectReader(CQNL4Doc& document, ProjectArchive& archive, int projectVersion)
        : doc(document), ar(archive), v(projectVersion) {}

    void Run();

    bool LegendWindowWanted() const { return legendWanted; }

private:
    // The theme the project was saved showing, found by the writer's numbering (the grid themes
    // in file order, then the themes of the runs as written) and its layer type; the Fuel Model
    // theme when it is gone or belongs to another area.
    void ShowSavedTheme(int layerType, int number);

    std::string R() { return ar.ReadLine(); }
    // True while lines are left; a loop over announced items that meets the end notes the cut.
    bool More();
    void Lost(std::string what) { ar.Losses.push_back(std::move(what)); }

    // What a member of the data zip may inflate to: a grid covers at most the landscape (with room
    // for its header and values of 8 bytes, twice over), and nothing needs more than that or 1 GiB.
    int64_t MemberLimit() const;

    // A loss is named by what the member held ("the output grid 2 of run Basic") where the
    // project says; the member's own name means nothing to the user.
    static std::string Held(const std::string& what, const std::string& name) {
        return what.empty() ? name : what;
    }

    // Extracts a member into the private folder; the path, or empty (noted as lost) when it is not
    // there or damaged. A grid theme's member is shown in the open's progress by the theme's name.
    std::string Extract(const std::string& name, const std::string& what = {}, bool gridTheme = false);
    // What the open's progress shows for the member at index: the grid theme's name, else what it
    // holds; a run's members under the run's name.
    std::string ShownAs(int64_t index, const std::string& what, bool gridTheme) const;

    template <typename Load>
    bool LoadMember(const std::string& name, const std::string& what, Load load, bool gridTheme = false) {
        const std::string path = Extract(name, what, gridTheme);
        if (path.empty())
            return false;
        const bool ok = load(path) == 1;
        platform::RemoveFile(path);
        if (!ok)
            Lost(Held(what, name) + " (unreadable)");
        return ok;
    }
    bool LoadTheme(CTheme& theme, const std::string& name, const std::string& what) {
        return LoadMember(
            name, what, [&](const std::string& path) { return theme.LoadBinary(path); }, true);
    }
    bool LoadVector(CVectorTheme& theme, const std::string& name, bool newFormat, const std::string& what) {
        return LoadMember(name, what,
                          [&](const std::string& path) { return theme.LoadBinary(path, newFormat); });
    }
    bool LoadContour(CContourTheme& theme, const std::string& name, const std::string& what) {
        return LoadMember(name, what,
                          [&](const std::string& path) { return theme.LoadBinary(path, v > 18); });
    }
    // A shapefile the project names; false (noted) when it cannot be read.
    bool LoadShapes(CVectorTheme& theme, const std::string& path);

    void Priority(void* overlay, int drawIndex, int kind) {
        if (v >= 2 && !dropping)
            priority.push_back({overlay, drawIndex, kind});
    }

    void ReadLayout();
    void ReadGridThemes();
    void ReadVectorThemes();
    void ReadContourThemes();
    void ReadOverlayOrder();

    // Reads a display line (with the document's two trailing values when full) and its classes.
    std::unique_ptr<CWVLegendData> ReadWindDisplay(WindDisplay& d, bool documentForm);
    void ReadWindVectorThemes();

    struct LegendHeader {
        int unique = 0, units = 0, classes = 0, decimals = 0;
        double minimum = 0, maximum = 0;
        // The fields read from the line; a whole header has six.
        int Scan(const std::string& line) {
            return platform::CScan(line, "%d %d %lf %lf %d %d", &unique, &units, &minimum, &maximum, &classes,
                                   &decimals);
        }
    };

    // A legend's header values and its class lines (read and dropped when there is no legend).
    void ReadLegendClasses(CThemeLegendData* legend, const LegendHeader& h);
    void ReadLegendInto(CThemeLegendData* legend, bool canopyRule);
    void ReadAreas();
    static platform::OleDateTime ReadDate(const std::string& text);

    // Reads a style line and, when it is present and the file is set, loads the overlay.
    void ReadStyle(Owned<CVectorTheme>& slot, const std::string& file, const char* name);

    // A run overlay's style line, "visible width colour style" (size and symbol for points), set
    // on the overlay when it loaded; false when it did not or the line is short.
    static bool ApplyRunStyle(const std::string& line, bool loaded, bool points, CVectorTheme& theme);
    static void ApplyStyle(CVectorTheme& theme, int visible, int width, uint32_t colour, int style);

    // A run's wind-vector block; build makes the vectors (1 on success) into a fresh overlay.
    void ReadWindBlock(Owned<CWindVectorTheme>& slot, int kind,
                       const std::function<int(CWindVectorTheme&)>& build);

    void BuildWindOverlay(Owned<CWindVectorTheme>& slot, int kind, const std::string& name,
                          const WindDisplay& d, std::unique_ptr<CWVLegendData> legend,
                          const std::function<int(CWindVectorTheme&)>& build);

    // Member block: "1 index" and the member, or "0 0". The member name, empty when absent.
    std::string ReadMemberBlock(int& drawIndex);
    CThemeLegendData* NewRunLegend(CRun& run, CTheme* theme);
    CTheme* ThemeAt(const CRun& run, int position) const;
    void LegacyWeather(CRun& run);
    void ReadRun(CRun& run, CQuenlor2WorkArea* area);

    // A vector member block of a run; after is called with the theme whenever the block was present.
    void ReadVectorMember(Owned<CVectorTheme>& slot, bool newFormat, bool perimeters,
                          const std::function<void(CVectorTheme&, bool)>& after, const std::string& what);

    // Drawn where the run left it: after its perimeters, in the place its draw index gives.
    void ReadIgnitionPoints(CRun& run, const std::string& member, int drawIndex);
    void ReadMtt(CRun& run);
    void ReadTreat(CRun& run);
    void ReadVantrel(CRun& run);
    void ReadZelom(CRun& run, CQuenlor2WorkArea* area);

    // Rounds k = 0, 1, ... in list order; indices never reached (negative ones too) follow last.
    void RebuildDrawOrder();
    CQNL4Doc& doc;
    ProjectArchive& ar;
    int v;
    std::vector<PriorityItem> priority;
    std::vector<CTheme*> legendTargets; // per legend position of the file: its theme, null when dropped
    bool legendWanted = false;
    bool legacyAsked = false;
    bool legacyConvert = true;
    bool dropping = false;
    std::string shownRun; // the run being read, for the open's progress
};

} // namespace projectfile
