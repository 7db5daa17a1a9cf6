#include "Quenlor6/themes/ShapefileWriting.h"

#include "Quenlor6/themes/ShapeSupport.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

void ReportCreateFailure(const std::string& path) {
    platform::GetUi().Message(platform::Format("Error creating %s", path.c_str()));
}

DbfPtr CreateShapeTable(const ShapefileOutput& output, const std::vector<DbfFieldSpec>& fields) {
    const std::string& tablePath = output.TablePath();
    bool made = false;
    {
        // Fields are added to a new table only; it is closed and reopened for the records.
        DbfPtr created(DBFCreate(tablePath.c_str()));
        made = created != nullptr;
        for (const DbfFieldSpec& field : fields)
            made =
                made && DBFAddField(created.get(), field.Name, field.Type, field.Width, field.Decimals) >= 0;
    }
    DbfPtr table(made ? DBFOpen(tablePath.c_str(), "rb+") : nullptr);
    if (!table)
        ReportCreateFailure(AttributeTablePath(output.TargetPath()));
    return table;
}

namespace {

// shapelib's own naming: the extension after the last dot of the file name is replaced.
std::string ShapelibBase(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path.substr(0, dot);
    return path;
}

} // namespace

ShapefileOutput::ShapefileOutput(const std::string& shapefilePath)
    : target(shapefilePath), files(platform::GetFolder(shapefilePath)) {}

bool ShapefileOutput::Begin() {
    const std::string base = ShapelibBase(target);
    newShp = files.TempPathFor(base + ".shp");
    const std::string newShx = files.TempPathFor(base + ".shx");
    newTable = files.TempPathFor(AttributeTablePath(target));
    const std::string newPrj = files.TempPathFor(platform::ReplaceExtension(target, ".prj"));
    if (newShp.empty() || newShx.empty() || newTable.empty() || newPrj.empty()) {
        ReportCreateFailure(target);
        return false;
    }
    return true;
}

bool ShapefileOutput::Finish(const std::string& projection, bool recordsWritten) {
    if (!recordsWritten) {
        files.Abandon();
        platform::GetUi().Message(platform::Format("Error writing %s", target.c_str()));
        return false;
    }
    if (!WriteOverlayPrj(newShp, projection)) {
        files.Abandon();
        ReportCreateFailure(target + " (.prj)");
        return false;
    }
    if (!files.Commit()) {
        platform::GetUi().Message(platform::Format("Error writing %s", target.c_str()));
        return false;
    }
    return true;
}
