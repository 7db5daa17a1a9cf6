#pragma once
// Shapelib handles, the checked open every shapefile reader uses, and the steps every overlay
// shapefile writer shares: the attribute table made with its fields and reopened for the records,
// and the closing check with the .prj beside it.
// Only for the themes' own sources: shapelib is not on the include path of other modules.

#include "platform/core/WorkFiles.h"

#include <memory>
#include <shapefil.h>
#include <string>
#include <vector>

struct ShpCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct DbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
struct ShpObjectDeleter {
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
using ShpPtr = std::unique_ptr<SHPInfo, ShpCloser>;
using DbfPtr = std::unique_ptr<DBFInfo, DbfCloser>;
using ShpObjectPtr = std::unique_ptr<SHPObject, ShpObjectDeleter>;

struct DbfFieldSpec {
    const char* Name;
    DBFFieldType Type;
    int Width;
    int Decimals;
};

// Opens a shapefile for reading; null when it cannot be opened or its index (.shx) declares more
// records than the file holds, which shapelib would otherwise allocate for before reading.
ShpPtr OpenShapefileForReading(const std::string& path);

// Opens a shapefile's attribute table for reading ("rb") or updating ("rb+"); null when it cannot
// be opened or is not a regular file.
DbfPtr OpenShapeTable(const std::string& tablePath, const char* access = "rb");
// The first of the shapefile's own files (.shp, .shx, .dbf) that is there but is not a regular
// file (a FIFO would hold shapelib's open for ever); empty when there is none.
std::string ShapefilePartNotRegular(const std::string& path);
// shapelib's file hooks with an open that never waits and takes regular files only.
const SAHooks* RegularFileShapeHooks();

// Says "<path> could not be written: <reason>.", the reason found as WriteFailureReason does
// (error: errno where the write failed, or 0).
void ReportCreateFailure(const std::string& path, int error);

// The four files of a shapefile saved together: shapelib writes the new .shp, .shx, .dbf and
// .prj into a private folder beside the target, and only a save whose every write succeeded
// puts them over the old ones. Messages name the user's path.
class ShapefileOutput {
public:
    explicit ShapefileOutput(const std::string& shapefilePath);
    ~ShapefileOutput();
    ShapefileOutput(const ShapefileOutput&) = delete;
    ShapefileOutput& operator=(const ShapefileOutput&) = delete;

    // False (after saying which file could not be written and why) when no new files can be made
    // beside it.
    bool Begin();
    // Where shapelib writes the new shapefile and its table.
    const std::string& ShpPath() const { return newShp; }
    const std::string& TablePath() const { return newTable; }
    const std::string& TargetPath() const { return target; }

    // After shapefile and table are closed: says the file could not be written, and why, when a
    // record failed or any write of the files did (their closing included); else writes the .prj and
    // puts all files in place (saying which file could not be written and why when that fails).
    // True when all is saved; otherwise the old files are as they were.
    bool Finish(const std::string& projection, bool recordsWritten);

private:
    std::string target;
    platform::FileSetReplacement files;
    std::string newShp;
    std::string newTable;
    // The first error of a write to the new files (errno), noted by the files' hooks.
    int writeError = 0;
    int* outerError;
};

// Creates the new shapefile of the shape type; null, after saying the file could not be written
// and why, when it cannot. Its writes are checked for the output's Finish.
ShpPtr CreateShapeFile(const ShapefileOutput& output, int shapeType);

// Creates the new table with its fields and opens it again for writing the records; null, after
// saying the table could not be written and why, when any step fails. Its writes are checked for
// the output's Finish.
DbfPtr CreateShapeTable(const ShapefileOutput& output, const std::vector<DbfFieldSpec>& fields);
