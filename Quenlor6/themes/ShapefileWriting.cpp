#include "Quenlor6/themes/ShapefileWriting.h"

#include "Quenlor6/themes/ShapeSupport.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

void ReportCreateFailure(const std::string& path) {
    platform::GetUi().Message(platform::Format("Error creating %s", path.c_str()));
}

DbfPtr CreateShapeTable(const std::string& tablePath, const std::vector<DbfFieldSpec>& fields) {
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
        ReportCreateFailure(tablePath);
    return table;
}

bool FinishShapefile(const std::string& path, const std::string& projection, bool recordsWritten) {
    if (!recordsWritten) {
        platform::GetUi().Message(platform::Format("Error writing %s", path.c_str()));
        return false;
    }
    if (!WriteOverlayPrj(path, projection)) {
        ReportCreateFailure(path + " (.prj)");
        return false;
    }
    return true;
}
