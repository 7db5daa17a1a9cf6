#pragma once
// One landscape job on the remote geoprocessing service: submit, poll, cancel, download the zip
// and rename its entries after the destination file. Requests go over verified HTTPS to the
// configured host; every answer must have a 2xx status.

#include "platform/core/Http.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class FileReplacement;
}

// jsmn's functions are compiled once, in Jsmn.c.
#define JSMN_HEADER
#include <jsmn.h>

// The job's outcome codes.
enum LandscapeOutcome : int {
    OutcomeNotSubmitted = 0,
    OutcomeSubmitted = 1,
    OutcomeSucceeded = 2,
    OutcomeCancelled = 3,
    OutcomeFailed = 4,
    OutcomeCannotCreateFile = 5,
    OutcomeDownloadFailed = 6,
    OutcomeDownloaded = 7,
};

// Token arrays of the answers: submit and results are small, status answers may be long.
inline constexpr unsigned SmallAnswerTokens = 128;
inline constexpr unsigned StatusAnswerTokens = 10000;

// Tokenises a whole answer; the count, or a negative jsmn error. An answer that is not a JSON
// object (an empty answer, an HTML page read as loose words) gives -1 as well.
int TokenizeJsonObject(const std::string& text, std::vector<jsmntok_t>& tokens, unsigned maxTokens);

// The text of the value after the last string token equal to key, exactly as written (strings
// without their quotes, objects and arrays whole); empty when there is none.
std::string GetJsonValue(const std::string& text, const jsmntok_t* tokens, const std::string& key, int count);

// The destination's file name up to its first '.', trimmed; "landscape" when it has no '.'.
std::string GetDestinationBaseName(const std::string& path);
// The base name followed by the entry's file name from its first '.' (the whole file name when
// it has none). Folders in the entry name are dropped.
std::string MakeZipEntryName(const std::string& entryName, const std::string& baseName);
// Renames every file entry of a zip after the base name: each raster becomes base_<its own name>
// (base_lf_elev.tif), so every file says which layer it holds, and each side file (.aux.xml, .tfw,
// .prj, .xml ...) goes with the raster of its own name, in its folder or another, under the same
// new stem. A side file with no raster of its name, or with two, is left out (its entry name goes
// to leftOut): under any other name it would describe the wrong raster. Folder and link entries
// are removed. False when the zip cannot be changed or holds no raster.
bool RenameZipEntries(const std::string& zipPath, const std::string& baseName, std::string* error = nullptr,
                      std::vector<std::string>* leftOut = nullptr);

class CLandscapeJob {
public:
    CLandscapeJob();
    ~CLandscapeJob();
    CLandscapeJob(const CLandscapeJob&) = delete;
    CLandscapeJob& operator=(const CLandscapeJob&) = delete;

    // The request and the service, filled on the UI thread before the job runs.
    double south = 0.0, north = 0.0, west = 0.0, east = 0.0;
    std::string destinationPath;
    std::string host; // server name, optionally ":port"
    std::string submitUrl;
    std::string statusUrl; // object path with one "%s" for the job id
    std::string layerList;
    std::string resampleParameter;
    std::string caFile;    // extra trust for private services and tests
    std::string userAgent; // the program's name
    int64_t maxDownloadBytes = int64_t{4096} << 20;

    // Results, read on the UI thread after the worker has ended.
    int outcome = OutcomeNotSubmitted;
    std::string jobId;
    std::string statusResponse;
    std::string outputFileResponse;
    // Entries of the downloaded zip left out because no raster of theirs was in it.
    std::vector<std::string> leftOutEntries;
    // Why the step that ended the job failed, in words for the user; empty when nothing failed
    // or the user cancelled.
    std::string failure;

    // Aborts a running transfer when it returns true (the dialog's Cancel).
    void SetCancelTest(std::function<bool()> test);

    std::string BuildSubmitUrl() const;
    // The job's object path; empty when statusUrl does not hold exactly one "%s".
    std::string BuildJobUrl() const;
    // "https://" + host + object path.
    std::string FullUrl(const std::string& objectPath) const;

    int Connect();
    int SubmitJob();
    bool PollJobStatus();
    void CancelJob();
    bool DownloadResult();

    // The cancel request as a task that needs nothing of the job, so it may end after the job is
    // gone: the answer's text, nothing when no answer came. Empty when there is no job path.
    std::function<std::optional<std::string>()> CancelRequest() const;
    // The temporary file of a download that failed or was cancelled, kept until the worker hands
    // it to the clean-up; destroying it removes the file.
    std::unique_ptr<platform::FileReplacement> partialDownload;

    // Seconds the cancel request may take; it runs after the user has already asked to stop.
    long cancelTimeoutSeconds = 5;
    // Seconds a request whose answer is read into memory (submit, status, result address) may
    // take in all, however slowly the service answers; the download of the file is not bound.
    long answerTimeLimitSeconds = 300;

private:
    platform::HttpOptions MakeOptions() const;
    // Notes why a request failed; false when it did.
    bool Succeeded(const platform::HttpResponse& response);
    bool DownloadAddressAllowed(const std::string& url) const;

    std::unique_ptr<platform::Http> connection;
    std::function<bool()> cancelTest;
};
