#include "Terrafetch/LandscapeJob.h"

#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/Zip.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

const char* const BadStatusUrl = "The setting \"statusURL\" must hold exactly one %s, where the job id goes.";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A JSON string value as written: only the escaped slash matters in an address.
std::string UnescapeSlashes(std::string text) {
    for (size_t at = text.find("\\/"); at != std::string::npos; at = text.find("\\/", at + 1))
        text.erase(at, 1);
    return text;
}

} // namespace

int TokenizeJsonObject(const std::string& text, std::vector<jsmntok_t>& tokens, unsigned maxTokens) {
    tokens.assign(maxTokens, jsmntok_t{});
    jsmn_parser parser;
    jsmn_init(&parser);
    const int count = jsmn_parse(&parser, text.data(), text.size(), tokens.data(), maxTokens);
    if (count < 0)
        return count;
    // Non-strict jsmn reads any text as loose primitives; the service answers with objects.
    if (count == 0 || tokens[0].type != JSMN_OBJECT)
        return -1;
    return count;
}

std::string GetJsonValue(const std::string& text, const jsmntok_t* tokens, const std::string& key,
                         int count) {
    std::string value;
    for (int i = 1; i + 1 < count; ++i) {
        const jsmntok_t& token = tokens[i];
        if (token.type != JSMN_STRING || token.end - token.start != static_cast<int>(key.size()) ||
            text.compare(static_cast<size_t>(token.start), key.size(), key) != 0)
            continue;
        const jsmntok_t& next = tokens[i + 1];
        value = text.substr(static_cast<size_t>(next.start), static_cast<size_t>(next.end - next.start));
    }
    return value;
}

std::string GetDestinationBaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find('.', start);
    if (dot == std::string::npos)
        return "landscape";
    return Trim(path.substr(start, dot - start));
}

std::string MakeZipEntryName(const std::string& entryName, const std::string& baseName) {
    const std::string fileName = platform::GetFileNameFromPath(entryName);
    const size_t dot = fileName.find('.');
    return baseName + (dot == std::string::npos ? fileName : fileName.substr(dot));
}

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsRasterExtension(const std::string& lastExtension) {
    const std::string lower = Lower(lastExtension);
    return lower == ".tif" || lower == ".tiff" || lower == ".img" || lower == ".asc" || lower == ".lcp";
}

// Extensions of the files GDAL and GIS programs read beside a raster of the same name: such a
// file without its raster would describe whatever raster takes its name.
bool IsSideFileExtension(const std::string& lastExtension) {
    static const char* const kinds[] = {".xml", ".tfw", ".tifw", ".tiffw", ".wld", ".prj", ".ovr", ".aux",
                                        ".rrd", ".hdr", ".dbf",  ".cpg",   ".stx", ".clr", ".lgw", ".igw"};
    const std::string lower = Lower(lastExtension);
    for (const char* kind : kinds)
        if (lower == kind)
            return true;
    return false;
}

struct ZipFile {
    int64_t index = 0;
    std::string folder;   // the entry's folder, with its trailing separator
    std::string fileName; // without the folder
    std::string stem;     // file name without its last extension, or without ".aux.xml"
};

// GDAL finds a raster's side files by replacing its last extension (LF2022.Elev.tfw beside
// LF2022.Elev.tif) or by adding to its whole name (LF2022.Elev.tif.aux.xml): a name may hold dots.
std::string StemOf(const std::string& fileName) {
    const std::string lower = Lower(fileName);
    const std::string pam = ".aux.xml";
    if (lower.size() > pam.size() && lower.compare(lower.size() - pam.size(), pam.size(), pam) == 0)
        return fileName.substr(0, fileName.size() - pam.size());
    return fileName.substr(0, fileName.rfind('.'));
}

} // namespace

bool RenameZipEntries(const std::string& zipPath, const std::string& baseName, std::string* error,
                      std::vector<std::string>* leftOut) {
    platform::ZipArchive zip;
    auto fail = [&zip, error] {
        if (error)
            *error = zip.LastError();
        return false;
    };
    if (!zip.Open(zipPath, platform::ZipArchive::Mode::Modify))
        return fail();
    const int64_t count = zip.EntryCount();
    std::vector<ZipFile> rasters, others;
    std::vector<std::pair<int64_t, std::string>> loose; // file names without a '.'
    for (int64_t i = 0; i < count; ++i) {
        const std::string name = zip.EntryName(i);
        const std::string fileName = platform::GetFileNameFromPath(name);
        // Folders are not needed once every file lies at the top, and links and names that are
        // no file could point or lead outside wherever the user unpacks the zip: left out.
        if (name.empty() || name.back() == '/' || name.back() == '\\' || fileName.empty() ||
            fileName == "." || fileName == ".." || zip.IsLinkEntry(i)) {
            if (!name.empty() && !zip.DeleteEntry(i))
                return fail();
            continue;
        }
        const size_t dot = fileName.find('.');
        if (dot == std::string::npos) {
            loose.emplace_back(i, fileName);
            continue;
        }
        ZipFile file{i, name.substr(0, name.size() - fileName.size()), fileName, StemOf(fileName)};
        (IsRasterExtension(fileName.substr(fileName.rfind('.'))) ? rasters : others).push_back(file);
    }
    // Without a raster it is no landscape, however well formed: it must not replace the user's file.
    if (rasters.empty()) {
        if (error)
            *error = count == 0 ? "the archive is empty."
                                : "it holds no raster (.tif, .tiff, .img, .asc or .lcp file).";
        return false;
    }

    // Each raster is named base_<its own name>, so every file says which layer it holds; its side
    // files (its file name or stem followed by their extensions) take the same new stem.
    std::set<std::string> given;
    std::vector<std::pair<int64_t, std::string>> finals;
    // Per raster: the raster first, then its side files, the nearest (rank) first.
    std::vector<std::vector<std::pair<int, const ZipFile*>>> members(rasters.size());
    for (size_t r = 0; r < rasters.size(); ++r)
        members[r].emplace_back(4, &rasters[r]);
    for (const ZipFile& file : others) {
        // The raster of the side file's own name: a side file whose stem is the raster's whole
        // file name beats one sharing the raster's stem, and the same folder beats another one.
        // More than one such raster, or none, leaves the side file without a raster.
        int best = -1, bestRank = -1;
        bool tie = false;
        for (size_t r = 0; r < rasters.size(); ++r) {
            const ZipFile& raster = rasters[r];
            const bool wholeName = file.stem == raster.fileName;
            if (!wholeName && file.stem != raster.stem)
                continue;
            const int rank = (wholeName ? 2 : 0) + (file.folder == raster.folder ? 1 : 0);
            if (rank > bestRank) {
                best = static_cast<int>(r);
                bestRank = rank;
                tie = false;
            } else if (rank == bestRank) {
                tie = true;
            }
        }
        if (best >= 0 && !tie) {
            members[static_cast<size_t>(best)].emplace_back(bestRank, &file);
            continue;
        }
        if (IsSideFileExtension(file.fileName.substr(file.fileName.rfind('.')))) {
            if (leftOut)
                leftOut->push_back(file.folder + file.fileName);
            if (!zip.DeleteEntry(file.index))
                return fail();
            continue;
        }
        // A file of its own (a readme, a report): kept under its own name.
        members.push_back({{4, &file}});
    }
    for (auto& group : members) {
        std::stable_sort(group.begin(), group.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        // Every member's name begins with the group's first (its raster's) stem, which is what
        // the new stem replaces.
        const std::string& ownStem = group.front().second->stem;
        for (int n = 1;; ++n) {
            const std::string stem = n == 1
                                         ? baseName + "_" + ownStem
                                         : platform::Format("%s_%d_%s", baseName.c_str(), n, ownStem.c_str());
            // A second side file of one name (a copy in another folder) is left out like an orphan.
            std::vector<std::pair<const ZipFile*, std::string>> names;
            std::set<std::string> mine;
            bool free = true;
            for (const auto& [rank, file] : group) {
                const std::string name = stem + file->fileName.substr(ownStem.size());
                if (given.count(name)) {
                    free = false;
                    break;
                }
                names.emplace_back(file, mine.insert(name).second ? name : std::string());
            }
            if (!free)
                continue;
            for (const auto& [file, name] : names) {
                if (name.empty()) {
                    if (leftOut)
                        leftOut->push_back(file->folder + file->fileName);
                    if (!zip.DeleteEntry(file->index))
                        return fail();
                    continue;
                }
                given.insert(name);
                finals.emplace_back(file->index, name);
            }
            break;
        }
    }
    for (const auto& [index, fileName] : loose) {
        std::string name = baseName + fileName;
        for (int n = 2; given.count(name); ++n)
            name = platform::Format("%s_%d%s", baseName.c_str(), n, fileName.c_str());
        given.insert(name);
        finals.emplace_back(index, name);
    }
    // Through names no entry can hold, so a final name never meets an entry not yet renamed.
    for (const auto& entry : finals)
        if (!zip.RenameEntry(entry.first,
                             platform::Format("\nrenaming\n%lld", static_cast<long long>(entry.first))))
            return fail();
    for (const auto& [index, name] : finals)
        if (!zip.RenameEntry(index, name))
            return fail();
    if (!zip.Close())
        return fail();
    return true;
}

CLandscapeJob::CLandscapeJob() = default;
CLandscapeJob::~CLandscapeJob() = default;

void CLandscapeJob::SetCancelTest(std::function<bool()> test) {
    cancelTest = std::move(test);
    if (connection)
        connection->SetCancelTest(cancelTest);
}

std::string CLandscapeJob::BuildSubmitUrl() const {
    return submitUrl + layerList + resampleParameter +
           platform::Format("&Area_Of_Interest=%.4f%%20%.4f%%20%.4f%%20%.4f", west, south, east, north) +
           "&f=json";
}

std::string CLandscapeJob::BuildJobUrl() const {
    // The placeholder is replaced as text, never used as a format: one "%s" and no other
    // conversion; other '%' must start an escape of the address.
    const size_t at = statusUrl.find("%s");
    if (at == std::string::npos || statusUrl.find("%s", at + 2) != std::string::npos)
        return {};
    for (size_t i = 0; i < statusUrl.size(); ++i) {
        if (statusUrl[i] != '%' || i == at)
            continue;
        if (i + 2 >= statusUrl.size() || !std::isxdigit(static_cast<unsigned char>(statusUrl[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(statusUrl[i + 2])))
            return {};
    }
    return statusUrl.substr(0, at) + platform::PercentEncode(jobId) + statusUrl.substr(at + 2);
}

std::string CLandscapeJob::FullUrl(const std::string& objectPath) const {
    return "https://" + host + objectPath;
}

platform::HttpOptions CLandscapeJob::MakeOptions() const {
    platform::HttpOptions options;
    options.caFile = caFile;
    options.userAgent = userAgent;
    options.connectTimeoutSeconds = 30;
    options.lowSpeedBytesPerSecond = 1;
    options.lowSpeedSeconds = 120;
    options.maxDownloadBytes = maxDownloadBytes;
    options.answerTimeoutSeconds = answerTimeLimitSeconds;
    return options;
}

bool CLandscapeJob::Succeeded(const platform::HttpResponse& response) {
    if (response.IsSuccess())
        return true;
    if (response.cancelled)
        failure.clear();
    else if (response.tooLarge || !response.transferred)
        failure =
            "Network level error:\n\n" + (response.error.empty() ? "The connection failed." : response.error);
    else
        failure = platform::Format("The service answered with HTTP status %ld.", response.status);
    return false;
}

int CLandscapeJob::Connect() {
    connection = std::make_unique<platform::Http>(MakeOptions());
    connection->SetCancelTest(cancelTest);
    return 1;
}

int CLandscapeJob::SubmitJob() {
    if (!Connect())
        return 0;
    const platform::HttpResponse response = connection->Post(FullUrl(BuildSubmitUrl()));
    if (!Succeeded(response))
        return 0;
    std::vector<jsmntok_t> tokens;
    const int count = TokenizeJsonObject(response.body, tokens, SmallAnswerTokens);
    if (count < 0) {
        failure = "The service's answer to the request was not JSON.";
        return 0;
    }
    jobId = GetJsonValue(response.body, tokens.data(), "jobId", count);
    if (!jobId.empty())
        outcome = OutcomeSubmitted;
    else
        failure = "The service accepted the request but gave no job id.";
    return 1;
}

bool CLandscapeJob::PollJobStatus() {
    const std::string path = BuildJobUrl();
    if (path.empty() || !connection) {
        failure = BadStatusUrl;
        return false;
    }
    const platform::HttpResponse response = connection->Get(FullUrl(path + "?f=json"));
    if (!response.transferred) {
        Succeeded(response);
        return false;
    }
    statusResponse = response.body;
    if (!Succeeded(response)) {
        outcome = OutcomeFailed;
        return false;
    }
    std::vector<jsmntok_t> tokens;
    const int count = TokenizeJsonObject(response.body, tokens, StatusAnswerTokens);
    if (count < 0) {
        failure = "The service's status answer was not JSON (or too long to read).";
        outcome = OutcomeFailed;
        return false;
    }
    if (!GetJsonValue(response.body, tokens.data(), "error", count).empty()) {
        failure = "The service reported an error.";
        outcome = OutcomeFailed;
        return false;
    }
    const std::string status = GetJsonValue(response.body, tokens.data(), "jobStatus", count);
    if (status == "esriJobFailed") {
        failure = "The service reports that the job failed.";
        outcome = OutcomeFailed;
        return false;
    }
    if (status == "esriJobSucceeded")
        outcome = OutcomeSucceeded;
    return true;
}

std::function<std::optional<std::string>()> CLandscapeJob::CancelRequest() const {
    const std::string path = BuildJobUrl();
    if (path.empty())
        return {};
    // Sent after the user asked to stop, so it cannot use the cancel test; its own short limit
    // bounds it instead.
    platform::HttpOptions options = MakeOptions();
    options.connectTimeoutSeconds = std::min(options.connectTimeoutSeconds, cancelTimeoutSeconds);
    options.timeoutSeconds = cancelTimeoutSeconds;
    options.answerTimeoutSeconds = cancelTimeoutSeconds;
    return [options, url = FullUrl(path + "/cancel?f=json")]() -> std::optional<std::string> {
        platform::Http http(options);
        platform::HttpResponse response = http.Get(url);
        if (!response.transferred)
            return std::nullopt;
        return std::move(response.body);
    };
}

void CLandscapeJob::CancelJob() {
    if (const auto request = CancelRequest())
        if (std::optional<std::string> answer = request())
            statusResponse = std::move(*answer);
    outcome = OutcomeCancelled;
}

bool CLandscapeJob::DownloadAddressAllowed(const std::string& url) const {
    platform::UrlParts parts;
    platform::UrlParts service;
    if (!platform::SplitUrl(url, parts) || !platform::SplitUrl("https://" + host, service))
        return false;
    return parts.scheme == "https" && parts.host == service.host && parts.port == service.port;
}

bool CLandscapeJob::DownloadResult() {
    const std::string path = BuildJobUrl();
    if (path.empty() || !connection) {
        failure = BadStatusUrl;
        outcome = OutcomeDownloadFailed;
        return false;
    }
    const platform::HttpResponse results = connection->Get(FullUrl(path + "/results/Output_File?f=json"));
    if (results.transferred)
        outputFileResponse = results.body;
    if (!Succeeded(results)) {
        outcome = OutcomeDownloadFailed;
        return false;
    }
    std::vector<jsmntok_t> tokens;
    const int count = TokenizeJsonObject(results.body, tokens, SmallAnswerTokens);
    const std::string url =
        count < 0 ? std::string() : UnescapeSlashes(GetJsonValue(results.body, tokens.data(), "url", count));
    // The zip must come from the service itself, over https.
    if (url.empty()) {
        failure = "The service's answer named no file to download.";
        outcome = OutcomeDownloadFailed;
        return false;
    }
    if (!DownloadAddressAllowed(url)) {
        failure = "The file to download is not on the service's own https address:\n" + url;
        outcome = OutcomeDownloadFailed;
        return false;
    }

    // Into a temporary file beside the destination; an earlier file is replaced only by a good zip.
    auto replacement = std::make_unique<platform::FileReplacement>(destinationPath);
    // What a failed download wrote is left for whoever ends the job to remove: its worker does that
    // after the box has closed, as a big file takes seconds to go.
    const auto leave = [this, &replacement] {
        partialDownload = std::move(replacement);
        return false;
    };
    if (!replacement->IsReady()) {
        failure = "The folder does not exist or cannot be written to.";
        outcome = OutcomeCannotCreateFile;
        return false;
    }
    const platform::HttpResponse download = connection->Download(url, replacement->TempPath());
    if (download.writeFailed) {
        failure = "The file could not be written (is the disk full?).";
        outcome = OutcomeCannotCreateFile;
        return leave();
    }
    if (!Succeeded(download)) {
        outcome = OutcomeDownloadFailed;
        return leave();
    }
    if (download.bytesWritten == 0) {
        failure = "The service sent an empty file.";
        outcome = OutcomeDownloadFailed;
        return leave();
    }
    std::string zipError;
    leftOutEntries.clear();
    if (!RenameZipEntries(replacement->TempPath(), GetDestinationBaseName(destinationPath), &zipError,
                          &leftOutEntries)) {
        failure = "The downloaded file is not a landscape zip archive: " + zipError;
        outcome = OutcomeDownloadFailed;
        return leave();
    }
    if (!replacement->Commit()) {
        failure = "The downloaded file could not be put in place of the destination.";
        outcome = OutcomeCannotCreateFile;
        return leave();
    }
    outcome = OutcomeDownloaded;
    return true;
}
