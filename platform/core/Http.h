#pragma once
// HTTP(S) requests on libcurl. Certificates are always verified (chain, host name and dates); the
// only trust option is an extra CA file for private services and tests. A cancel test is polled
// while a transfer runs, so a request ends within about a second of a cancel.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct HttpOptions {
    // PEM file of the CAs to trust in place of the system's store; empty: the system's store.
    std::string caFile;
    long connectTimeoutSeconds = 30;
    // A transfer slower than this many bytes a second for lowSpeedSeconds is given up.
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 120;
    // Whole request; 0 means no limit beyond the two above.
    long timeoutSeconds = 0;
    // Whole request for answers kept in memory (Get, Post) when above 0, so a service trickling
    // its answer cannot hold the tool; downloads to a file keep timeoutSeconds.
    long answerTimeoutSeconds = 0;
    std::string userAgent;
    // Answers kept in memory stop with tooLarge beyond this many bytes (services answer in
    // kilobytes; an endless answer must not take the memory).
    int64_t maxBodyBytes = int64_t{8} << 20;
    // Downloads to a file stop with tooLarge beyond this many bytes; 0: no limit. The tools
    // take it from their configuration.
    int64_t maxDownloadBytes = int64_t{4096} << 20;
    // Plain http is refused unless allowed (the tools talk to their services over https only).
    bool allowHttp = false;
};

struct HttpResponse {
    bool transferred = false; // the whole answer arrived
    bool cancelled = false;   // the cancel test stopped the transfer
    bool writeFailed = false; // the body could not be written to its file
    bool tooLarge = false;    // the answer went past its limit and was stopped
    long status = 0;          // HTTP status, 0 when no answer came
    std::string body;         // the answer's bytes (not for downloads to a file)
    int64_t bytesWritten = 0; // body bytes received
    std::string error;        // libcurl's text when the transfer failed

    bool IsSuccess() const { return transferred && status >= 200 && status < 300; }
};

// One connection's worth of requests; reuses the connection between requests. Not thread-safe:
// one object per thread.
class Http {
public:
    explicit Http(HttpOptions options = {});
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Polled from the transfer's progress callback; true aborts the transfer.
    void SetCancelTest(std::function<bool()> test) { cancelTest = std::move(test); }
    const HttpOptions& Options() const { return options; }

    HttpResponse Get(const std::string& url);
    // The body is sent as it is (an empty body sends a POST without content).
    HttpResponse Post(const std::string& url, const std::string& body = {});
    // Writes the answer's body to path (created or truncated); the status tells whether it is one.
    HttpResponse Download(const std::string& url, const std::string& path);

private:
    HttpResponse Perform(const std::string& url, bool post, const std::string* body, std::FILE* file);

    HttpOptions options;
    std::function<bool()> cancelTest;
    void* handle = nullptr;
};

// "8 MB", "1.5 MB", "512 bytes": a limit as the messages show it.
std::string SizeText(int64_t bytes);

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string PercentEncode(std::string_view text);

// Parts of an absolute URL; false when text is not "scheme://authority[/path...]".
struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case, without brackets
    int port = 0;       // the scheme's default when none is given (https 443, http 80)
    std::string path;   // from the first '/' after the authority, with the query; "/" when empty
};
bool SplitUrl(std::string_view url, UrlParts& parts);

} // namespace platform
