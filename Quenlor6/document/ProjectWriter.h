#pragma once
// Writes a project's lines through a ProjectArchive and its members into the data zip: the
// document's parts in ProjectWriter.cpp, each run in ProjectRunWriter.cpp.

#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/ProjectFileFormat.h"
#include "Quenlor6/runs/Owned.h"
#include "platform/core/CFormat.h"
#include "platform/core/OleDateTime.h"
#include "platform/core/Paths.h"
#include "platform/core/Zip.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CContourTheme;
class CRun;
class CTheme;
class CThemeLegendData;
class CVectorTheme;
class CWindVectorTheme;
class CZipProgressData;

namespace projectfile {

class ProjectWriter {
public:
    ProjectWriter(CQNL4Doc& document, ProjectArchive& archive) : doc(document), ar(archive) {}

    void Run();

private:
    void W(const std::string& line) { ar.WriteString(line); }

    void Fail(const std::string& why);

    void WriteParts();
    // Writes one object through a member file and adds it to the zip; the member name. The save's
    // progress shows the file as `what` (a theme's name).
    std::string Store(const std::function<bool(const std::string&)>& write, const char* extension = "tmp",
                      const std::string& what = std::string());
    // Names a member file in the save's progress (within a run, under the run's name).
    void ShowMemberAs(const std::string& name, const std::string& what);
    std::string StoreTheme(const CTheme* theme);
    std::string StoreVector(const CVectorTheme* theme);
    std::string StoreContour(const CContourTheme* theme);
    void CountTheme(const CTheme* theme, int area, int run);
    void WriteLayout();
    void WriteGridThemes();
    void WriteVectorThemes();
    void WriteContourThemes();
    WindDisplay DisplayOf(const CWindVectorTheme* t) const;
    std::string DisplayLine(const WindDisplay& d) const;
    void WriteWindClasses(const CWindVectorTheme* t);
    void WriteWindVectorThemes();
    void WriteLegendBlock(const CThemeLegendData* legend);
    void WriteAreas();

    static std::string DateText(const platform::OleDateTime& date) { return date.Format(); }

    static int PositionOf(const CRun& run, const CTheme* theme);

    static const CThemeLegendData* RunLegend(const CRun& run, const CTheme* theme) {
        return FindRunLegend(&run, theme);
    }

    void WriteStyle(const CVectorTheme* t);
    void WriteWindBlock(const CWindVectorTheme* t);

    template <class T> void WriteMemberBlock(const T* object, std::string (ProjectWriter::*store)(const T*)) {
        if (!object) {
            W("0 0");
            return;
        }
        W(platform::Format("1 %d", doc.GetDrawIndex(object)));
        W((this->*store)(object));
    }

    void WriteRun(CRun& run, int areaIndex, int runIndex);
    void WriteVantrel(CRun& run);
    void WriteZelom(CRun& run);
    void WriteView();
    CQNL4Doc& doc;
    ProjectArchive& ar;
    int member = 0;
    int themeNumber = 0;
    int visibleNumber = -1;
    int visibleRun = 0;
    int activeArea = 0;
    // The save's progress over all its files; null without one.
    CZipProgressData* wholeSave = nullptr;
    // Counting the member files the save will write, and writing none.
    bool counting = false;
    int stored = 0;
    std::string shownRun; // the run being written
};

} // namespace projectfile
