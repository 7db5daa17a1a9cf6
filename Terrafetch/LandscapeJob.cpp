#include "Terrafetch/LandscapeJob.h"

#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/Zip.h"

#include <set>

namespace {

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

bool RenameZipEntries(const std::string& zipPath, const std::string& baseName, std::string* error) {
    platform::ZipArchive zip;
    if (!zip.Open(zipPath, platform::ZipArchive::Mode::Modify)) {
        if (error)
            *error = zip.LastError();
        return false;
    }
    const int64_t count = zip.EntryCount();
    std::set<std::string> taken;
    for (int64_t i = 0; i < count; ++i)
        taken.insert(zip.EntryName(i));
    for (int64_t i = 0; i < count; ++i) {
        const std::string name = zip.EntryName(i);
        if (name.empty() || name.back() == '/' || name.back() == '\\')
            continue; // folders keep their names
        const std::string fileName = platform::GetFileNameFromPath(name);
        std::string newName = MakeZipEntryName(name, baseName);
        if (newName != name && taken.count(newName)) {
            // Two rasters share an extension: keep both, the later one with its own name.
            newName = baseName + "_" + fileName;
            for (int n = 2; newName != name && taken.count(newName); ++n)
                newName = platform::Format("%s_%d_%s", baseName.c_str(), n, fileName.c_str());
        }
        if (newName == name)
            continue;
        if (!zip.RenameEntry(i, newName)) {
            if (error)
                *error = zip.LastError();
            return false;
        }
        taken.erase(name);
        taken.insert(newName);
    }
    if (!zip.Close()) {
        if (error)
            *error = zip.LastError();
        return false;
    }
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
    return options;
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
    if (!response.IsSuccess())
        return 0;
    std::vector<jsmntok_t> tokens;
    const int count = TokenizeJsonObject(response.body, tokens, SmallAnswerTokens);
    if (count < 0)
        return 0;
    jobId = GetJsonValue(response.body, tokens.data(), "jobId", count);
    if (!jobId.empty())
        outcome = OutcomeSubmitted;
    return 1;
}

bool CLandscapeJob::PollJobStatus() {
    const std::string path = BuildJobUrl();
    if (path.empty() || !connection)
        return false;
    const platform::HttpResponse response = connection->Get(FullUrl(path + "?f=json"));
    if (!response.transferred)
        return false;
    statusResponse = response.body;
    if (!response.IsSuccess()) {
        outcome = OutcomeFailed;
        return false;
    }
    std::vector<jsmntok_t> tokens;
    const int count = TokenizeJsonObject(response.body, tokens, StatusAnswerTokens);
    if (count < 0) {
        outcome = OutcomeFailed;
        return false;
    }
    if (!GetJsonValue(response.body, tokens.data(), "error", count).empty()) {
        outcome = OutcomeFailed;
        return false;
    }
    const std::string status = GetJsonValue(response.body, tokens.data(), "jobStatus", count);
    if (status == "esriJobFailed") {
        outcome = OutcomeFailed;
        return false;
    }
    if (status == "esriJobSucceeded")
        outcome = OutcomeSucceeded;
    return true;
}

void CLandscapeJob::CancelJob() {
    const std::string path = BuildJobUrl();
    if (!path.empty()) {
        // Sent after the user asked to stop, so it cannot use the cancel test; a short limit keeps
        // the dialog's wait short instead.
        platform::HttpOptions options = MakeOptions();
        options.connectTimeoutSeconds = std::min(options.connectTimeoutSeconds, cancelTimeoutSeconds);
        options.timeoutSeconds = cancelTimeoutSeconds;
        platform::Http http(options);
        const platform::HttpResponse response = http.Get(FullUrl(path + "/cancel?f=json"));
        if (response.transferred)
            statusResponse = response.body;
    }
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
        outcome = OutcomeDownloadFailed;
        return false;
    }
    const platform::HttpResponse results = connection->Get(FullUrl(path + "/results/Output_File?f=json"));
    outputFileResponse = results.body;
    std::vector<jsmntok_t> tokens;
    const int count = results.IsSuccess() ? TokenizeJsonObject(results.body, tokens, SmallAnswerTokens) : -1;
    const std::string url =
        count < 0 ? std::string() : UnescapeSlashes(GetJsonValue(results.body, tokens.data(), "url", count));
    // The zip must come from the service itself, over https.
    if (url.empty() || !DownloadAddressAllowed(url)) {
        outcome = OutcomeDownloadFailed;
        return false;
    }

    // Into a temporary file beside the destination; an earlier file is replaced only by a good zip.
    platform::FileReplacement replacement(destinationPath);
    if (!replacement.IsReady()) {
        outcome = OutcomeCannotCreateFile;
        return false;
    }
    const platform::HttpResponse download = connection->Download(url, replacement.TempPath());
    if (download.writeFailed) {
        outcome = OutcomeCannotCreateFile;
        return false;
    }
    if (!download.IsSuccess() || download.bytesWritten == 0) {
        outcome = OutcomeDownloadFailed;
        return false;
    }
    if (!RenameZipEntries(replacement.TempPath(), GetDestinationBaseName(destinationPath))) {
        outcome = OutcomeDownloadFailed;
        return false;
    }
    if (!replacement.Commit()) {
        outcome = OutcomeCannotCreateFile;
        return false;
    }
    outcome = OutcomeDownloaded;
    return true;
}
