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

namespace {

// The first failed write, seek, flush or close of the shapefile this thread is saving: shapelib
// reports a failed write only as a message, and drops one that shows when its files are closed.
thread_local int* saveError = nullptr;

void NoteSaveError(int error) {
    if (saveError && *saveError == 0)
        *saveError = error != 0 ? error : EIO;
}

// The checked open of RegularFileShapeHooks, with every failure to write noted.
SAHooks* SaveHooks() {
    static SAHooks hooks = [] {
        SAHooks h = *RegularFileShapeHooks();
        h.FWrite = [](void* bytes, SAOffset size, SAOffset count, SAFile file) -> SAOffset {
            errno = 0;
            const SAOffset written = std::fwrite(bytes, size, count, reinterpret_cast<std::FILE*>(file));
            if (written < count)
                NoteSaveError(errno);
            return written;
        };
        h.FSeek = [](SAFile file, SAOffset offset, int whence) -> SAOffset {
            // A seek writes out what is buffered first: where a full disk shows.
            errno = 0;
            const int result = fseeko(reinterpret_cast<std::FILE*>(file), static_cast<off_t>(offset), whence);
            if (result != 0)
                NoteSaveError(errno);
            return static_cast<SAOffset>(result);
        };
        h.FFlush = [](SAFile file) {
            errno = 0;
            const int result = std::fflush(reinterpret_cast<std::FILE*>(file));
            if (result != 0)
                NoteSaveError(errno);
            return result;
        };
        h.FClose = [](SAFile file) {
            errno = 0;
            const int result = std::fclose(reinterpret_cast<std::FILE*>(file));
            if (result != 0)
                NoteSaveError(errno);
            return result;
        };
        return h;
    }();
    return &hooks;
}

} // namespace

ShpPtr CreateShapeFile(const ShapefileOutput& output, int shapeType) {
    ShpPtr file(SHPCreateLL(output.ShpPath().c_str(), shapeType, SaveHooks()));
    if (!file)
        ReportCreateFailure(output.TargetPath(), errno);
    return file;
}

DbfPtr CreateShapeTable(const ShapefileOutput& output, const std::vector<DbfFieldSpec>& fields) {
    const std::string& tablePath = output.TablePath();
    bool made = false;
    {
        // Fields are added to a new table only; it is closed and reopened for the records.
        DbfPtr created(DBFCreateLL(tablePath.c_str(), "LDID/87", SaveHooks()));
        made = created != nullptr;
        for (const DbfFieldSpec& field : fields)
            made =
                made && DBFAddField(created.get(), field.Name, field.Type, field.Width, field.Decimals) >= 0;
    }
    const int error = errno;
    DbfPtr table(made ? DbfPtr(DBFOpenLL(tablePath.c_str(), "rb+", SaveHooks())) : nullptr);
    if (!table)
        ReportCreateFailure(AttributeTablePath(output.TargetPath()), made ? errno : error);
    return table;
}

namespace {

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
    const std::string base = ShapefileBasePath(path);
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
    const std::string base = ShapefileBasePath(path);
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
    : target(shapefilePath), files(platform::GetFolder(shapefilePath)), outerError(saveError) {
    saveError = &writeError;
}

ShapefileOutput::~ShapefileOutput() {
    saveError = outerError;
}

bool ShapefileOutput::Begin() {
    const std::string base = ShapefileBasePath(target);
    newShp = files.TempPathFor(base + ".shp");
    const std::string newShx = files.TempPathFor(base + ".shx");
    newTable = files.TempPathFor(AttributeTablePath(target));
    const std::string newPrj = files.TempPathFor(base + ".prj");
    if (newShp.empty() || newShx.empty() || newTable.empty() || newPrj.empty()) {
        ReportCreateFailure(target, errno);
        return false;
    }
    return true;
}

bool ShapefileOutput::Finish(const std::string& projection, bool recordsWritten) {
    // A write that failed, even one only the closing of the files met, keeps the old files; the
    // system's reason (a full disk) is said with it.
    if (!recordsWritten || writeError != 0) {
        files.Abandon();
        ReportCreateFailure(target, writeError);
        return false;
    }
    if (!WriteOverlayPrj(newShp, projection)) {
        const int error = errno;
        files.Abandon();
        ReportCreateFailure(ShapefileBasePath(target) + ".prj", error);
        return false;
    }
    if (!files.Commit()) {
        ReportCreateFailure(target, errno);
        return false;
    }
    return true;
}
