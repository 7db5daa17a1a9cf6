#pragma once
// Shapelib handles and the steps every overlay shapefile writer shares: the attribute table made
// with its fields and reopened for the records, and the closing check with the .prj beside it.
// Only for the themes' own sources: shapelib is not on the include path of other modules.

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

// Says "Error creating <path>".
void ReportCreateFailure(const std::string& path);

// Creates the table with its fields and opens it again for writing the records; null, after
// saying "Error creating <table>", when any step fails.
DbfPtr CreateShapeTable(const std::string& tablePath, const std::vector<DbfFieldSpec>& fields);

// After shapefile and table are closed: says "Error writing <path>" when a record failed, else
// writes the .prj (saying "Error creating <path> (.prj)" when it cannot). True when all is saved.
bool FinishShapefile(const std::string& path, const std::string& projection, bool recordsWritten);
