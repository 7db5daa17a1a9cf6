#include "Quenlor6/themes/ShapefileWriting.h"

#include "Quenlor6/themes/ShapeSupport.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/WriteFailure.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

void ReportCreateFailure(const std::string& path, int error) {
    platform::GetUi().Message(platform::NotWrittenText(path, platform::WriteFailureReason(path, error)));
}

ShpPtr CreateShapeFile(const ShapefileOutput& output, int shapeType) {
    ShpPtr file(SHPCreate(output.ShpPath().c_str(), shapeType));
    if (!file)
        ReportCreateFailure(output.TargetPath(), errno);
    return file;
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
    const int error = errno;
    DbfPtr table(made ? OpenShapeTable(tablePath, "rb+") : nullptr);
    if (!table)
        ReportCreateFailure(AttributeTablePath(output.TargetPath()), made ? errno : error);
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

// The byte length an index file declares in its header (big-endian 16-bit words at byte 24); -1
// when the file cannot be read.
int64_t DeclaredIndexBytes(const std::string& indexPath) {
    std::ifstream in;
    platform::OpenRegularStream(in, indexPath);
    unsigned char header[28] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return -1;
    const uint32_t words = (uint32_t{header[24]} << 24) | (uint32_t{header[25]} << 16) |
                           (uint32_t{header[26]} << 8) | uint32_t{header[27]};
    return int64_t{words} * 2;
}

} // namespace

const SAHooks* RegularFileShapeHooks() {
    static const SAHooks hooks = [] {
        SAHooks h;
        SASetupDefaultHooks(&h);
        h.FOpen = [](const char* name, const char* access) -> SAFile {
            // Reads and updates of an existing file; shapelib's creates ("wb") stay as they were.
            if (access && access[0] == 'r')
                return reinterpret_cast<SAFile>(platform::OpenRegularFile(name, access));
            return reinterpret_cast<SAFile>(std::fopen(name, access));
        };
        return h;
    }();
    return &hooks;
}

DbfPtr OpenShapeTable(const std::string& tablePath, const char* access) {
    return DbfPtr(DBFOpenLL(tablePath.c_str(), access, const_cast<SAHooks*>(RegularFileShapeHooks())));
}

std::string ShapefilePartNotRegular(const std::string& path) {
    const std::string base = ShapelibBase(path);
    for (const char* extension : {".shp", ".SHP", ".shx", ".SHX", ".dbf", ".DBF"})
        if (platform::IsOtherThanRegularFile(base + extension))
            return base + extension;
    if (platform::IsOtherThanRegularFile(path))
        return path;
    return {};
}

ShpPtr OpenShapefileForReading(const std::string& path) {
    // A save killed midway in this folder is finished first: never half an old set, half a new.
    if (!platform::FinishInterruptedSaves(platform::GetFolder(path), path) ||
        !ShapefilePartNotRegular(path).empty())
        return nullptr;
    const std::string base = ShapelibBase(path);
    for (const char* extension : {".shx", ".SHX"}) {
        const std::string index = base + extension;
        std::error_code error;
        const auto size = std::filesystem::file_size(index, error);
        if (error)
            continue;
        if (DeclaredIndexBytes(index) > static_cast<int64_t>(size))
            return nullptr;
        break;
    }
    return ShpPtr(SHPOpenLL(path.c_str(), "rb", const_cast<SAHooks*>(RegularFileShapeHooks())));
}

ShapefileOutput::ShapefileOutput(const std::string& shapefilePath)
    : target(shapefilePath), files(platform::GetFolder(shapefilePath)) {}

bool ShapefileOutput::Begin() {
    const std::string base = ShapelibBase(target);
    newShp = files.TempPathFor(base + ".shp");
    const std::string newShx = files.TempPathFor(base + ".shx");
    newTable = files.TempPathFor(AttributeTablePath(target));
    const std::string newPrj = files.TempPathFor(platform::ReplaceExtension(target, ".prj"));
    if (newShp.empty() || newShx.empty() || newTable.empty() || newPrj.empty()) {
        ReportCreateFailure(target, errno);
        return false;
    }
    return true;
}

bool ShapefileOutput::Finish(const std::string& projection, bool recordsWritten) {
    if (!recordsWritten) {
        files.Abandon();
        ReportCreateFailure(target, 0);
        return false;
    }
    if (!WriteOverlayPrj(newShp, projection)) {
        const int error = errno;
        files.Abandon();
        ReportCreateFailure(platform::ReplaceExtension(target, ".prj"), error);
        return false;
    }
    if (!files.Commit()) {
        ReportCreateFailure(target, errno);
        return false;
    }
    return true;
}
