/*
 * Packs a project and the files it names into a zip, and unpacks such a zip into a folder. For
 * writing, ListBuilder's rules collect files with their companions and WriteProjectArchive adds
 * them. For reading, ExtractProjectArchive holds the project text in memory while
 * WalkArchivedProject steps through its lines, extracts the files they name through an
 * ArchiveWalkHost and rewrites their paths; the results are then committed as one set. The walk
 * follows the line layout of the project version, so one line too many or too few misreads what
 * follows.
 */
#include "Quenlor6/document/ProjectArchive.h"

#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/common/OutputKeywords.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/weather/AtmWinds.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/Zip.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <strings.h>
#include <unistd.h>

namespace {

// The lambda takes unsigned char because tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The new extension written at the last ".", as the companion rules do.
std::string WithExtension(const std::string& path, const std::string& extension) {
    // A dot counts only after the last separator: "fuel.shp" becomes "fuel.prj", but
    // "maps.v2/fuel" has no extension and becomes "maps.v2/fuel.prj".
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

// Compares four characters from the last dot in any case, so "a.LCP" matches.
bool HasLcpExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && strncasecmp(path.c_str() + dot, ".lcp", 4) == 0;
}

// The folder part of a stored path, with its separator; empty without one.
std::string StoredFolder(const std::string& path) {
    // Either kind of slash ends the folder, so "/w/a.atm" gives "/w/" and a bare "a.atm" gives an
    // empty string.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The grid names of an atmosphere file's rows, without their quotes.
std::vector<std::string> AtmGridNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        // The scan only filters: a line needs three integers and two words to count as a data row.
        // The names themselves come from SplitAtmGridPaths. The width 639 leaves room for the
        // terminator in the 640-byte buffers.
        int month = 0, day = 0, hhmm = 0;
        char a[640], b[640];
        if (platform::CScan(line, "%d %d %d %639s %639s", &month, &day, &hhmm, a, b) < 5)
            continue;
        std::string speed, direction;
        SplitAtmGridPaths(line, speed, direction);
        for (std::string name : {speed, direction}) {
            name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
            if (!name.empty())
                names.push_back(name);
        }
    }
    return names;
}

// Writer's list ------------------------------------------------------------------------------

class ListBuilder {
public:
    // Keeps a reference, so the caller's list must outlive the builder.
    explicit ListBuilder(std::vector<std::string>& missingFiles) : missing(missingFiles) {}

    // Names are held in lower case, so "Map.prj" and "map.PRJ" count as one member.
    bool Has(const std::string& name) const { return names.count(Lower(name)) != 0; }

    // Adds a file the project names when no member of that name (any case) exists yet.
    bool AddWhenAbsent(const std::string& path) {
        // False covers an empty path, a name already listed and a file that does not exist; only
        // the last is reported as missing. Rules that test the result skip the companions in all
        // three cases.
        if (path.empty() || Has(path))
            return false;
        if (!platform::FileExists(path)) {
            missing.push_back(path);
            return false;
        }
        Put(path, path);
        return true;
    }
    // A companion: added when it exists. Member names are unique in a zip, so one already there
    // is not added twice.
    void AddCompanion(const std::string& path) {
        if (!path.empty() && !Has(path) && platform::FileExists(path))
            Put(path, path);
    }
    // Does not look for duplicates itself: callers check Has first or put the opening members of
    // the list.
    void Put(const std::string& member, const std::string& path) {
        names.insert(Lower(member));
        files.push_back({member, path});
    }

    void GridRule(const std::string& path) {
        if (AddWhenAbsent(path))
            AddCompanion(path + ".aux.xml");
    }
    // Companions follow only when the shapefile was added by this call. ShapefileRuleB differs: it
    // looks for them even when the main file is missing or already listed.
    void ShapefileRuleA(const std::string& path) {
        if (!AddWhenAbsent(path))
            return;
        AddCompanion(WithExtension(path, ".shx"));
        AddCompanion(WithExtension(path, ".dbf"));
        AddCompanion(WithExtension(path, ".prj"));
    }
    void ShapefileRuleB(const std::string& path) {
        if (path.empty())
            return;
        AddWhenAbsent(path);
        AddCompanion(WithExtension(path, ".shx"));
        AddCompanion(WithExtension(path, ".dbf"));
        AddCompanion(WithExtension(path, ".prj"));
    }
    void RasterRule(const std::string& path) {
        if (path.empty())
            return;
        AddWhenAbsent(path);
        AddCompanion(WithExtension(path, ".prj"));
        AddCompanion(path + ".aux.xml");
    }
    // Only an .lcp landscape brings a .prj; other landscapes are added alone.
    void LandscapeRule(const std::string& path) {
        if (path.empty())
            return;
        AddWhenAbsent(path);
        if (HasLcpExtension(path))
            AddCompanion(WithExtension(path, ".prj"));
    }
    // Also adds the grids the atmosphere file names, taken relative to its own folder: "/w/a.atm"
    // naming "s1.asc" adds "/w/s1.asc" and, if present, "/w/s1.prj". A path without a folder part,
    // or a file that cannot be read, ends the rule after the file itself.
    void AtmosphereRule(const std::string& path) {
        if (path.empty())
            return;
        AddWhenAbsent(path);
        const auto lines = platform::ReadAllLines(path);
        const std::string folder = StoredFolder(path);
        if (!lines || folder.empty())
            return;
        for (const std::string& name : AtmGridNames(*lines)) {
            const std::string grid = folder + name;
            AddWhenAbsent(grid);
            AddCompanion(WithExtension(grid, ".prj"));
        }
    }

    std::vector<ArchiveFile> files;

private:
    std::set<std::string> names;
    std::vector<std::string>& missing;
};

} // namespace

std::vector<ArchiveFile> ListProjectArchiveFiles(const CQNL4Doc& doc, const std::string& projectPath,
                                                 std::vector<std::string>& missing) {
    ListBuilder list(missing);
    // The project file and its data zip go in under bare names, the other files under their stored
    // paths. ExtractProjectArchive relies on this, as it accepts a project member only without a
    // folder part.
    list.Put(platform::GetFileNameFromPath(projectPath), projectPath);
    const std::string zipPath = ProjectZipPath(projectPath);
    list.Put(platform::GetFileNameFromPath(zipPath), zipPath);
    if (doc.LandscapeLoaded) {
        const std::string& landscape = doc.LandscapeFile;
        // The landscape is put in directly, without the check for an existing name that
        // AddWhenAbsent makes.
        if (platform::FileExists(landscape))
            list.Put(landscape, landscape);
        else
            missing.push_back(landscape);
        // The companion's extension replaces the landscape's: "land.tif" gives "land.tif.aux.xml",
        // the same name the reader forms by appending ".aux.xml" to the stored path.
        list.AddCompanion(HasLcpExtension(landscape) ? WithExtension(landscape, ".prj")
                                                     : WithExtension(landscape, ".tif.aux.xml"));
    }
    for (const CTheme* theme : doc.GridThemes)
        if (theme->LayerType == 10 && !theme->SourcePath.empty())
            list.GridRule(theme->SourcePath);
    for (const CVectorTheme* theme : doc.VectorThemes)
        list.ShapefileRuleA(theme->SourcePath);
    for (const CWindVectorTheme* theme : doc.WindVectorThemes)
        list.ShapefileRuleA(theme->SourcePath);
    // Several runs often name the same file. The rules list it once, because the later calls find
    // the name already there.
    for (const CQuenlor2WorkArea* area : doc.AnalysisAreas)
        for (const CRun* run : area->Runs) {
            const CRunInputs& in = run->inputs;
            for (const std::string* path :
                 {&in.fuelMoistureFile, &in.customFuelsFile, &in.windFile, &in.weatherFile,
                  &in.weatherStreamFile, &in.windDirectionGridFile, &in.windSpeedGridFile})
                list.AddWhenAbsent(*path);
            list.ShapefileRuleA(run->mtt.ignitionFile);
            list.ShapefileRuleA(run->mtt.barrierFile);
            list.ShapefileRuleA(run->treat.ignitionFile);
            list.LandscapeRule(run->treat.idealLandscapeFile);
            list.AddWhenAbsent(run->mtt.fireListFile);
            list.ShapefileRuleA(run->vantrel.ignitionFile);
            list.ShapefileRuleA(run->vantrel.barrierFile);
            list.AddWhenAbsent(run->vantrel.rosAdjustFile);
            list.AtmosphereRule(run->vantrel.atmFile);
            if (run->isSpatialZelomRun) {
                const SpatialZelomInputs& z = run->zelom;
                list.RasterRule(z.fuelbedFile);
                list.AddWhenAbsent(z.fuelbedDefinitionFile);
                list.RasterRule(z.tenHourFile);
                list.RasterRule(z.thousandHourFile);
                list.RasterRule(z.duffFile);
                list.ShapefileRuleB(z.limitingShapefile);
            }
        }
    return list.files;
}

// On failure error holds the zip's message. cancelled is set only when Close reports a cancel, so
// a caller must check it to tell a stop from a real error. Files that do not exist are listed in
// missing and do not make the call fail.
bool WriteProjectArchive(const CQNL4Doc& doc, const std::string& projectPath, const std::string& archivePath,
                         platform::ZipActionCallback* progress, std::vector<std::string>& missing,
                         std::string& error, bool& cancelled) {
    cancelled = false;
    missing.clear();
    const std::vector<ArchiveFile> files = ListProjectArchiveFiles(doc, projectPath, missing);
    platform::ZipArchive zip;
    // libzip writes a temporary beside the archive and renames it at close: a failed or cancelled
    // archive leaves no partial file.
    if (!zip.Open(archivePath, platform::ZipArchive::Mode::Create)) {
        error = zip.LastError();
        return false;
    }
    zip.SetCallback(progress, platform::ZipActionCallback::Add);
    zip.AddEntry(ArchiveVersionMember, std::string(ArchiveVersionText));
    for (const ArchiveFile& file : files)
        if (!zip.AddFile(file.member, file.path)) {
            // One file that cannot be added gives up the whole archive.
            error = zip.LastError();
            zip.Discard();
            return false;
        }
    if (!zip.Close()) {
        cancelled = zip.WasCancelled();
        error = zip.LastError();
        return false;
    }
    return true;
}

// Reader's walk --------------------------------------------------------------------------------

namespace {

class Walk {
public:
    // Holds references to the input lines and the host, so both must outlive the walk. next is the
    // read position; rewritten lines gather in out.
    Walk(const std::vector<std::string>& input, const std::string& destination, ArchiveWalkHost& walkHost)
        : lines(input), folder(destination), host(walkHost) {}

    bool AtEnd() const { return next >= lines.size() || host.Stopped(); }
    // Peek and Next answer an empty string past the end. A truncated project therefore reads as
    // empty lines and zero counts instead of running off the vector.
    std::string Peek() const { return next < lines.size() ? lines[next] : std::string(); }
    std::string Next() { return next < lines.size() ? lines[next++] : std::string(); }
    std::string Copy() {
        std::string line = Next();
        out.push_back(line);
        return line;
    }
    // A negative count copies nothing, and one larger than the lines left ends with the file or
    // when the host stops.
    void Copy(int count) {
        for (int i = 0; i < count && !AtEnd(); ++i)
            Copy();
    }
    // Unlike the counted copy this does not ask the host, so the lines left are copied in any
    // case. WalkArchivedProject checks for a stop before calling it.
    void CopyRest() {
        while (next < lines.size())
            Copy();
    }
    // The count line, copied; then count lines, each copied.
    void CopyCounted() {
        const int count = platform::CAtoi(Copy());
        Copy(count);
    }
    // A line copied, then as many lines as its n-th value.
    void CopyWithClasses(int n) { Copy(NthValue(Copy(), n)); }

    // n counts from 1 and must not exceed 24. For the line "0 3 1 2 7" and n 5 the result is 7, so
    // CopyWithClasses copies seven more lines. Too few values, or one that is not positive, give
    // 0.
    static int NthValue(const std::string& line, int n) {
        double values[24];
        const int got = platform::ScanDoubles(line, values, 24);
        // Counts past the lines left end at the file's end anyway; the clamp keeps the cast defined.
        return got >= n && values[n - 1] > 0 ? static_cast<int>(std::min(values[n - 1], 1e9)) : 0;
    }

    // Where a line's file lands in the folder; empty for a name that may not be used there.
    std::string Destination(const std::string& line) const {
        const std::string name = platform::GetFileNameFromPath(line);
        return platform::IsSafeFileName(name) ? platform::JoinPath(folder, name) : std::string();
    }

    enum Companions { None, Shapefile, Raster, Grid, Landscape };
    // The result speaks for the main file alone. Companions are tried only after it was extracted,
    // and their absence is ignored.
    bool ExtractWith(const std::string& line, Companions companions) {
        if (line.empty() || !host.Extract(line))
            return false;
        switch (companions) {
        case Shapefile:
            for (const char* extension : {".shx", ".dbf", ".prj"})
                host.Extract(WithExtension(line, extension));
            break;
        case Raster:
            host.Extract(WithExtension(line, ".prj"));
            host.Extract(line + ".aux.xml");
            break;
        case Grid:
            host.Extract(line + ".aux.xml");
            break;
        case Landscape:
            if (HasLcpExtension(line))
                host.Extract(WithExtension(line, ".prj"));
            host.Extract(line + ".aux.xml");
            break;
        case None:
            break;
        }
        return true;
    }

    // This and the four handlers after it read one line and push one line, which keeps the layout
    // of the rewritten project equal to the stored one. Here the path is rewritten to the new
    // folder even if the archive lacks the file.
    void RewriteWhenNotEmpty() {
        const std::string line = Next();
        if (line.empty()) {
            out.push_back(line);
            return;
        }
        ExtractWith(line, None);
        out.push_back(Destination(line));
    }
    // A file the archive lacks leaves an empty line, so the project does not point at something
    // that was not extracted. The stored line is returned, not the rewritten one.
    std::string KeepWhenArchived(Companions companions) {
        const std::string line = Next();
        out.push_back(ExtractWith(line, companions) ? Destination(line) : std::string());
        return line;
    }
    // Three outcomes: an empty line stays empty, an extracted file gets its new path, and any
    // other name is cut down to its bare file name if it may be used.
    void ArchivedOrBare() {
        const std::string line = Next();
        if (line.empty())
            out.push_back(line);
        else if (ExtractWith(line, None))
            out.push_back(Destination(line));
        else
            out.push_back(platform::IsSafeFileName(platform::GetFileNameFromPath(line))
                              ? platform::GetFileNameFromPath(line)
                              : std::string());
    }
    // Has no branch for a failed extraction: the line gets its place in the new folder whether or
    // not the archive held the file.
    void AlwaysRewritten(Companions companions) {
        const std::string line = Next();
        ExtractWith(line, companions);
        out.push_back(Destination(line));
    }
    // The stored line is dropped and the extraction folder takes its place; nothing is extracted
    // for it.
    void RewrittenWithoutLookup() {
        Next();
        out.push_back(folder);
    }

    // A first line of 0 is the whole block. Otherwise one more line follows, then a settings line
    // whose 15th value tells how many class lines come after it.
    void WindBlock() {
        if (platform::CAtoi(Copy()) == 0)
            return;
        Copy();
        CopyWithClasses(15);
    }
    void MemberBlock() {
        if (platform::CAtoi(Copy()) != 0)
            Copy();
    }

    // Must run after the atmosphere file was extracted, because the grid names are read from its
    // content. The member names are built from the stored folder, not the new one, since
    // AtmosphereRule archived the grids under those paths.
    void Atmosphere(const std::string& stored) {
        const std::string copy = Destination(stored);
        const std::string storedFolder = StoredFolder(stored);
        if (copy.empty() || storedFolder.empty())
            return;
        // The file is not in its final place yet, so the host is asked where it lies for now.
        const std::string extracted = host.ExtractedPath(copy);
        if (!platform::FileExists(extracted))
            return;
        const auto atmLines = platform::ReadAllLines(extracted);
        if (!atmLines)
            return;
        for (const std::string& name : AtmGridNames(*atmLines)) {
            host.Extract(storedFolder + name);
            host.Extract(WithExtension(storedFolder + name, ".prj"));
        }
    }

    // Steps through one run. v is the project version, and the tests on it decide which lines that
    // version has. The order of the calls is the file format itself: moving one, or changing a
    // count, shifts the reading of the rest of the run and of the runs after it.
    void Run(int v) {
        Copy(); // name
        for (int i = 0; i < 4; ++i)
            RewriteWhenNotEmpty();
        Copy(3);
        if (v >= 11) {
            RewriteWhenNotEmpty();
            Copy();
        }
        if (v >= 2) {
            ArchivedOrBare();
            ArchivedOrBare();
        }
        if (v >= 6)
            Copy();
        if (v >= 7)
            Copy(2);
        if (v >= 2)
            WindBlock();
        Copy();
        if (v >= 6)
            Copy();
        // Each grid entry is one line followed by a legend line, whose fifth value counts the
        // class lines below it.
        const int grids = platform::CAtoi(Copy());
        for (int i = 0; i < grids && !AtEnd(); ++i) {
            Copy();
            CopyWithClasses(5);
        }
        if (v >= 4)
            Copy();
        if (v >= 6)
            Copy();
        // A version 1 run ends here.
        if (v == 1)
            return;
        Copy(); // minimum-travel-time settings
        // Version 2 has just two file lines at this point; from version 3 on the treatment
        // settings and their files follow as well.
        if (v == 2) {
            KeepWhenArchived(Shapefile);
            KeepWhenArchived(None);
        } else {
            KeepWhenArchived(Shapefile);
            if (v >= 4)
                Copy();
            if (v >= 6) {
                KeepWhenArchived(Shapefile);
                Copy(2);
            }
            if (v >= 9) {
                Copy();
                KeepWhenArchived(None);
            }
            Copy(); // treatment settings
            KeepWhenArchived(Shapefile);
            if (v >= 4)
                Copy();
            KeepWhenArchived(None);
            if (v >= 4)
                WindBlock();
            if (v >= 6)
                WindBlock();
        }
        for (int i = 0; i < 3; ++i)
            MemberBlock();
        if (v >= 9) {
            if (platform::CAtoi(Copy()) != 0)
                Copy(2);
            const int logs = platform::CAtoi(Copy());
            // Each log takes two lines. The count is first cut to the number of lines in the file:
            // 2,000,000,000 in a 500-line project becomes 500, so doubling gives 1000 instead of
            // overflowing int.
            Copy(2 * std::max(0, std::min(logs, static_cast<int>(lines.size()))));
        }
        Copy(); // item 24
        // A slot line of up to four characters stands alone. A longer one is followed by a legend
        // line and the class lines its fifth value counts.
        for (int slot = 0; slot < 4 && !AtEnd(); ++slot)
            if (Copy().size() > 4)
                CopyWithClasses(5);
        // Runs below version 12 end here.
        if (v < 12)
            return;
        Copy(2);
        KeepWhenArchived(Shapefile);
        Copy();
        KeepWhenArchived(Shapefile);
        Copy();
        RewriteWhenNotEmpty();
        CopyCounted();
        if (v >= 14) {
            // The stored path is looked at before RewriteWhenNotEmpty consumes it, because
            // Atmosphere needs the old folder to find the grids. The order matters too: the
            // rewrite extracts the file that Atmosphere then reads.
            const std::string atm = Peek();
            RewriteWhenNotEmpty();
            if (!atm.empty())
                Atmosphere(atm);
        }
        // Two blocks of the same form: a line with a positive number is followed by two more
        // lines, any other stands alone.
        for (int block = 0; block < 2; ++block)
            if (platform::CAtoi(Copy()) > 0)
                Copy(2);
        if (v >= 15) {
            // The two blocks differ in length: the first has three lines before its class header,
            // the second one.
            if (platform::CAtoi(Copy()) > 0) {
                Copy(3);
                CopyWithClasses(15);
            }
            if (platform::CAtoi(Copy()) > 0) {
                Copy();
                CopyWithClasses(15);
            }
        }
        // The version is tested first, so that an older project does not lose a line to the flag.
        if (v >= 17 && platform::CAtoi(Copy()) != 0) {
            KeepWhenArchived(Raster);
            Copy();
            KeepWhenArchived(None);
            Copy(2);
            KeepWhenArchived(Shapefile);
            KeepWhenArchived(Raster);
            Copy();
            KeepWhenArchived(Raster);
            Copy();
            KeepWhenArchived(Raster);
            Copy(2);
            CopyCounted();
            for (int slot = 0; slot < 4 && !AtEnd(); ++slot) {
                const std::string legend = Copy();
                int a, b, e, f;
                double c, d;
                // The fifth of the six values counts the class lines: "1 0 0.0 1.0 4 2" copies
                // four more. A line that does not hold all six values stands alone.
                if (platform::CScan(legend, "%d %d %lf %lf %d %d", &a, &b, &c, &d, &e, &f) == 6)
                    Copy(std::max(0, e));
            }
            Copy();
        }
    }

    std::vector<std::string> out;

private:
    const std::vector<std::string>& lines;
    size_t next = 0;
    std::string folder;
    ArchiveWalkHost& host;
};

} // namespace

// Returns the rewritten lines, or an empty list when the host was stopped. If the data zip or the
// landscape cannot be extracted, a message is shown and the remaining lines are copied with their
// stored paths.
std::vector<std::string> WalkArchivedProject(const std::vector<std::string>& lines,
                                             const std::string& projectMemberName, const std::string& folder,
                                             ArchiveWalkHost& host) {
    Walk walk(lines, folder, host);
    const std::string header = walk.Copy();
    // A version below 1 counts as 1, so the tests below need not handle it.
    const int v = std::max(1, ProjectFileVersionOf(header));
    if (!host.Extract(platform::GetFileNameFromPath(ProjectZipPath(projectMemberName)))) {
        // Extract also returns false after a cancel, so the stop is checked first; otherwise
        // cancelling would show an error about a missing file.
        if (host.Stopped())
            return {};
        host.Message("ERROR: Could not find qzp file in archive");
        walk.CopyRest();
        return walk.out;
    }
    // The line is only looked at here. If extraction fails, CopyRest still finds it and copies it
    // unchanged; on success Next drops it and the new path is pushed instead.
    const std::string landscape = walk.Peek();
    if (!walk.ExtractWith(landscape, Walk::Landscape)) {
        if (host.Stopped())
            return {};
        host.Message("ERROR: Could not find lcp file in archive");
        walk.CopyRest();
        return walk.out;
    }
    walk.Next();
    walk.out.push_back(walk.Destination(landscape));
    walk.Copy(); // layout
    const int grids = platform::CAtoi(walk.Copy());
    for (int i = 0; i < grids && !walk.AtEnd(); ++i) {
        const std::string first = walk.Peek();
        // A grid stored in the data zip is one member line; an empty line ends its entry.
        if (first.empty() || IsGridMemberLine(first)) {
            walk.Copy();
            continue;
        }
        // A grid kept as its own file takes two lines, the path and one more, and a third from
        // version 18 on.
        walk.AlwaysRewritten(Walk::Grid);
        walk.Copy();
        if (v >= 18)
            walk.Copy();
    }
    const int vectors = platform::CAtoi(walk.Copy());
    for (int i = 0; i < vectors && !walk.AtEnd(); ++i) {
        // A vector theme takes three lines, with the shapefile's path first.
        walk.AlwaysRewritten(Walk::Shapefile);
        walk.Copy(2);
    }
    const int contours = platform::CAtoi(walk.Copy());
    // Three lines for each contour entry. The count is bounded by the file's length so that the
    // multiplication cannot overflow on an absurd number.
    walk.Copy(3 * std::max(0, std::min(contours, static_cast<int>(lines.size()))));
    // From version 2 on, a wind-vector entry has two folder lines, a shapefile path, one further
    // line and a legend line with its classes. In version 1 this place holds a plain counted list.
    if (v >= 2) {
        const int winds = platform::CAtoi(walk.Copy());
        for (int i = 0; i < winds && !walk.AtEnd(); ++i) {
            walk.RewrittenWithoutLookup();
            walk.RewrittenWithoutLookup();
            walk.AlwaysRewritten(Walk::Shapefile);
            walk.Copy();
            walk.CopyWithClasses(15);
        }
    } else {
        walk.CopyCounted();
    }
    // An area takes two lines, then its counted legends, then its counted runs. Runs vary in
    // length, so Run must end exactly at the start of the next one.
    const int areas = platform::CAtoi(walk.Copy());
    for (int a = 0; a < areas && !walk.AtEnd(); ++a) {
        walk.Copy(2);
        const int legends = platform::CAtoi(walk.Copy());
        for (int i = 0; i < legends && !walk.AtEnd(); ++i)
            walk.CopyWithClasses(5);
        const int runs = platform::CAtoi(walk.Copy());
        for (int r = 0; r < runs && !walk.AtEnd(); ++r)
            walk.Run(v);
    }
    // The loops above also end when the host stops, so a half-finished walk is caught here and not
    // returned as a project.
    if (host.Stopped())
        return {};
    walk.CopyRest();
    return walk.out;
}

// Reader ---------------------------------------------------------------------------------------

namespace {

// The most a member of this kind may inflate to: a landscape what its header declares, a text
// file of the project 64 MiB, anything else the archive's general bound.
int64_t ArchiveMemberLimit(const platform::ZipArchive& zip, int64_t index, const std::string& name) {
    const std::string extension = Lower(platform::GetExtension(name));
    for (const char* text : {".qnl", ".prj", ".xml", ".wxs", ".wtr", ".wnd", ".fms", ".fmd", ".adj", ".atm",
                             ".txt", ".csv", ".input", ".lst", ".cfg"})
        if (extension == text)
            return INT64_C(64) << 20;
    if (extension == ".lcp") {
        std::vector<uint8_t> head;
        // A landscape whose header is cut short or does not parse is allowed no more than the
        // header's own size, and so cannot inflate further.
        if (!zip.ReadEntryPrefix(index, head, CHeaderData::HeaderSize) ||
            head.size() < CHeaderData::HeaderSize)
            return CHeaderData::HeaderSize;
        CHeaderData header;
        // The header reader works on a FILE, so the bytes in memory are wrapped as one and nothing
        // is written to disk.
        std::FILE* file = fmemopen(head.data(), head.size(), "rb");
        const bool read = file && header.Read(file) == 0;
        if (file)
            std::fclose(file);
        if (!read || header.Rows <= 0 || header.Columns <= 0)
            return CHeaderData::HeaderSize;
        // Reckoned in double: a hostile header's rows times columns overflows 64 bits.
        const double bytes = CHeaderData::HeaderSize +
                             static_cast<double>(header.Rows) * header.Columns * header.BandCount() * 2.0;
        // For 1000 rows, 1000 columns and 8 bands the limit is the header size plus 1000 * 1000 *
        // 8 * 2 = 16,000,000 bytes. Larger claims are capped at the general bound before the cast
        // back to an integer.
        const auto limit = platform::ZipArchive::DefaultMaxEntryBytes;
        return bytes >= static_cast<double>(limit) ? limit : static_cast<int64_t>(bytes);
    }
    return platform::ZipArchive::DefaultMaxEntryBytes;
}

class ZipWalkHost : public ArchiveWalkHost {
public:
    // Keeps references to the archive and the file set, so both must outlive the host.
    ZipWalkHost(platform::ZipArchive& archive, std::string destination, platform::FileSetReplacement& set)
        : zip(archive), folder(std::move(destination)), files(set) {}

    bool Extract(const std::string& memberName) override {
        if (stopped || memberName.empty())
            return false;
        const int64_t index = zip.FindFile(memberName, true, false);
        if (index < 0)
            return false;
        // A member only ever lands in the folder, under its file name.
        const std::string name = platform::GetFileNameFromPath(memberName);
        if (!platform::IsSafeFileName(name))
            return false;
        // Members from different folders can share a file name. The first one extracted is kept,
        // and later requests for that name succeed without writing.
        if (extracted.count(name))
            return true;
        // Written into the set's private folder and moved in with the rest: a link of that name is
        // replaced, never written through.
        const std::string target = platform::JoinPath(folder, name);
        const std::string temp = files.TempPathFor(target);
        if (temp.empty() || !zip.WriteEntryTo(index, temp, ArchiveMemberLimit(zip, index, name), target)) {
            files.Leave(target);
            // Only a cancel sets stopped, which makes later calls return at once and ends the
            // walk. A member that fails for another reason just counts as not extracted.
            stopped = zip.WasCancelled();
            return false;
        }
        extracted[name] = temp;
        return true;
    }
    void Message(const std::string& text) override {
        platform::GetUi().Message(text, "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    }
    bool Stopped() const override { return stopped; }
    // Until the set is committed an extracted file lies under a temporary name. A name that was
    // not extracted gives back the destination itself.
    std::string ExtractedPath(const std::string& destination) const override {
        const auto at = extracted.find(platform::GetFileNameFromPath(destination));
        return at != extracted.end() ? at->second : destination;
    }
    bool Holds(const std::string& name) const { return extracted.count(name) != 0; }

private:
    platform::ZipArchive& zip;
    std::string folder;
    platform::FileSetReplacement& files;
    std::map<std::string, std::string> extracted; // name in the folder -> its new file
    bool stopped = false;
};

// Long stretches that extract nothing (an archive can hold tens of thousands of members, a project
// millions of lines) ask for a stop every so many steps, so Cancel is heard at once.
constexpr int64_t StopAskedEvery = 1024;

// Report(0) moves the progress by nothing and just fetches the answer; false means stop. Without a
// callback nobody can ask for one.
bool StopAsked(platform::ZipActionCallback* progress) {
    return progress && !progress->Report(0);
}

// Asked before anything is written: the room the members take, a question when they are large
// (a landscape's header can claim gigabytes), and the user's files of the same names they would
// replace.
bool ExtractionAllowed(const platform::ZipArchive& zip, const std::string& folder,
                       platform::ZipActionCallback* progress) {
    constexpr double Megabyte = 1024.0 * 1024.0;
    constexpr int64_t AskAboveBytes = INT64_C(1) << 30;
    constexpr size_t NamesShown = 10;
    int64_t total = 0, largest = 0;
    std::string largestName;
    std::vector<std::string> existing;
    std::set<std::string> seen;
    for (int64_t i = 0; i < zip.EntryCount(); ++i) {
        // i starts at 0, so a stop is asked for before the first member and then at 1024, 2048 and
        // so on.
        if (i % StopAskedEvery == 0 && StopAsked(progress))
            return false;
        const std::string name = platform::GetFileNameFromPath(zip.EntryName(i));
        // Counts what Extract could write: one member for each usable file name. The version
        // marker and repeated names would otherwise inflate the total.
        if (!platform::IsSafeFileName(name) || name == ArchiveVersionMember || !seen.insert(name).second)
            continue;
        // A negative size is counted as 0, so it cannot lower the total.
        const int64_t size = std::max<int64_t>(zip.EntrySize(i), 0);
        total += size;
        if (size > largest) {
            largest = size;
            largestName = name;
        }
        if (platform::PathExists(platform::JoinPath(folder, name)))
            existing.push_back(name);
    }
    auto& ui = platform::GetUi();
    std::error_code ec;
    const std::filesystem::space_info room = std::filesystem::space(folder, ec);
    // If the free space cannot be found out, the check is skipped and extraction may go on.
    if (!ec && static_cast<double>(room.available) < static_cast<double>(total)) {
        ui.Message(platform::Format("There is not enough free space in %s to extract the archive:\nits files "
                                    "take %.0f MB and %.0f MB are free.",
                                    folder.c_str(), static_cast<double>(total) / Megabyte,
                                    static_cast<double>(room.available) / Megabyte),
                   "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    // The question comes above 1 GiB. A total of 1.5 GiB asks and shows 1536 MB, while exactly 1
    // GiB passes without asking.
    if (total > AskAboveBytes &&
        ui.Message(platform::Format("Extracting the archive writes %.0f MB into %s (%s alone takes %.0f MB)."
                                    "\n\nExtract it?",
                                    static_cast<double>(total) / Megabyte, folder.c_str(),
                                    largestName.c_str(), static_cast<double>(largest) / Megabyte),
                   "Quenlor6", platform::MsgButtons::YesNo,
                   platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return false;
    if (existing.empty())
        return true;
    std::string list;
    for (size_t i = 0; i < existing.size() && i < NamesShown; ++i)
        list += "    " + existing[i] + "\n";
    // With 13 existing files the list shows ten names and "and 3 more", which keeps the message
    // box a readable size.
    if (existing.size() > NamesShown)
        list += platform::Format("    and %zu more\n", existing.size() - NamesShown);
    return ui.Message(folder + " already holds files of the names the archive extracts:\n" + list +
                          "\nReplace them with the archive's files?",
                      "Quenlor6", platform::MsgButtons::YesNo,
                      platform::MsgIcon::Warning) == platform::MsgResult::Yes;
}

} // namespace

// projectPath is filled only after the whole set was committed, so an empty one means nothing was
// opened. cancelled tells a stop or a refusal by the user from an error, for which a message has
// already been shown.
ArchiveExtraction ExtractProjectArchive(const std::string& archivePath, const std::string& folder,
                                        platform::ZipActionCallback* progress) {
    ArchiveExtraction result;
    // What an extraction or save killed there before is cleared before this one writes.
    if (!platform::FinishInterruptedSaves(folder, archivePath)) {
        platform::GetUi().Message(platform::OpenCancelledText(archivePath), "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return result;
    }
    platform::ZipArchive zip;
    if (!zip.Open(archivePath, platform::ZipArchive::Mode::Read)) {
        platform::GetUi().Message("Unable to open the archive " + archivePath + ".\n" + zip.LastError(),
                                  "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return result;
    }
    zip.SetCallback(progress, platform::ZipActionCallback::Extract);
    // The first project member in archive order whose name is a bare file name; it is read in
    // memory, never written into the folder under a name of its own.
    int64_t projectIndex = -1;
    for (int64_t index : zip.FindMatches("*.qnl")) {
        const std::string name = zip.EntryName(index);
        // Other project members, in folders or with names that may not be used, are passed over.
        if (name.find_first_of("/\\") == std::string::npos && platform::IsSafeFileName(name)) {
            projectIndex = index;
            break;
        }
    }
    // A project file is lines of settings and names: 64 MiB is far beyond any real one, and keeps
    // a hostile member from being split into lines in memory.
    std::vector<uint8_t> bytes;
    if (projectIndex < 0 || !zip.ExtractToMemory(projectIndex, bytes, INT64_C(64) << 20)) {
        // A cancel ends quietly; the message is for real failures.
        if (!zip.WasCancelled())
            platform::GetUi().Message("Error extracting project file from archive.", "Quenlor6",
                                      platform::MsgButtons::Ok, platform::MsgIcon::Error);
        result.cancelled = zip.WasCancelled();
        return result;
    }
    const std::string memberName = zip.EntryName(projectIndex);
    std::vector<std::string> lines;
    // The questions to the user come only after the text was split, and a stop or a No in either
    // step is reported as cancelled. Nothing has been extracted into the folder by then.
    if (!ProjectArchive::SplitLines(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), lines,
            [progress] { return StopAsked(progress); }) ||
        !ExtractionAllowed(zip, folder, progress)) {
        result.cancelled = true;
        return result;
    }
    // The archive's files land as one set: written into a private folder beside their places and
    // moved in together, so a kill leaves all of them or none.
    platform::FileSetReplacement files(folder, platform::LinkAtTarget::Replace);
    // Shows the error and returns the result as it stands, with projectPath still empty.
    const auto failed = [&result] {
        platform::GetUi().Message("Error extracting project file from archive.", "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return result;
    };
    if (!files.IsReady())
        return failed();
    ZipWalkHost host(zip, folder, files);
    const std::vector<std::string> out = WalkArchivedProject(lines, memberName, folder, host);
    // Leaves before Commit, so the files extracted so far are not moved into place.
    if (host.Stopped()) {
        result.cancelled = true;
        return result;
    }
    const std::string projectPath = platform::JoinPath(folder, memberName);
    // Lines are joined with a plain line feed, whatever ending the archived project had. The stamp
    // below is made from exactly this text, so it must not change afterwards.
    std::string rewritten;
    for (const std::string& line : out)
        rewritten.append(line).push_back('\n');
    // The data zip now belongs with the rewritten project file: the extracted one, or one the
    // folder already held (stamped as a new file of the set, the old one left as it was).
    const std::string zipPath = ProjectZipPath(projectPath);
    const std::string zipName = platform::GetFileNameFromPath(zipPath);
    std::error_code linkCheck;
    const bool held = host.Holds(zipName);
    // An extracted data zip is stamped in any case. One already in the folder is taken only if it
    // is a real file and not a symbolic link.
    if (held || (platform::FileExists(zipPath) && !std::filesystem::is_symlink(zipPath, linkCheck))) {
        const std::string zipTemp = files.TempPathFor(zipPath);
        std::error_code copied;
        // An extracted zip already lies at its temporary path. For one the folder held, a hard
        // link gives it a name in the set without copying; where linking fails, the file is
        // copied.
        if (!held && !zipTemp.empty() && ::link(zipPath.c_str(), zipTemp.c_str()) != 0)
            std::filesystem::copy_file(zipPath, zipTemp, std::filesystem::copy_options::overwrite_existing,
                                       copied);
        platform::ZipArchive data;
        const bool stamped = !zipTemp.empty() && !copied &&
                             data.Open(zipTemp, platform::ZipArchive::Mode::Modify) &&
                             data.SetComment(ProjectPairStamp(rewritten)) && data.Close();
        // A zip that was only found in the folder is not required, so a failed stamp takes it out
        // of the set and the extraction goes on.
        if (!stamped && !held)
            files.Leave(zipPath);
    }
    const std::string projectTemp = files.TempPathFor(projectPath);
    std::FILE* file = projectTemp.empty() ? nullptr : std::fopen(projectTemp.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(rewritten.data(), 1, rewritten.size(), file) == rewritten.size();
    // Buffered data may reach the disk only in fclose, so a full disk can show up here after
    // fwrite reported success.
    if (file && std::fclose(file) != 0)
        ok = false;
    // Commit comes last, once the project file is completely written; it is what moves the set
    // into the folder.
    if (!ok || !files.Commit())
        return failed();
    result.projectPath = projectPath;
    return result;
}
