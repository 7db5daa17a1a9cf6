/*
 * Runs blocking HTTP requests on one reusable libcurl handle and offers helpers for splitting and
 * encoding URLs. Get, Post and Download all go through Perform, which sets every option afresh,
 * lets libcurl call WriteBody and Progress during the transfer, and then turns the state they left
 * into an HttpResponse. That state lives on Perform's stack and belongs to a single request. Since
 * the handle is shared by an object's requests, one object must not run two of them at the same
 * time.
 */
#include "platform/core/Http.h"

#include "platform/core/CFormat.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <new>

#include <curl/curl.h>

namespace platform {

namespace {

// Global set-up has to happen once before handles are used, and objects may be constructed on
// several threads; call_once makes the later ones wait until it is done.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by the two callbacks and Perform for one request. libcurl reports a stopped transfer only
// as a write error or an abort, so the flags keep the actual reason. Perform sets either body or
// file, not both.
struct TransferState {
    std::string* body = nullptr;
    std::FILE* file = nullptr;
    int64_t bytes = 0;
    int64_t limit = 0; // 0: none
    bool writeFailed = false;
    bool tooLarge = false;
    bool outOfMemory = false;
    const std::function<bool()>* cancelTest = nullptr;
    bool cancelled = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    // Returning less than given makes libcurl stop with a write error.
    if (state->limit > 0 &&
        static_cast<uint64_t>(state->bytes) + bytes > static_cast<uint64_t>(state->limit)) {
        // The whole chunk is refused, not cut: with a limit of 1000 and 900 bytes stored, a chunk
        // of 200 is dropped and bytes stays 900. An answer of exactly 1000 passes.
        state->tooLarge = true;
        return 0;
    }
    if (state->file) {
        if (std::fwrite(data, 1, bytes, state->file) != bytes) {
            state->writeFailed = true;
            return 0;
        }
    } else if (state->body) {
        // No exception may cross libcurl's C frames.
        try {
            state->body->append(data, bytes);
        } catch (const std::bad_alloc&) {
            state->outOfMemory = true;
            return 0;
        }
    }
    state->bytes += static_cast<int64_t>(bytes);
    return bytes;
}

// libcurl calls this repeatedly during a transfer, also while no data arrives, so a stalled
// request can still be cancelled. The test runs on the thread that called Perform, and a nonzero
// return aborts the transfer.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* state = static_cast<TransferState*>(user);
    // Calling an empty std::function would throw, so it is checked before use.
    if (state->cancelTest && *state->cancelTest && (*state->cancelTest)()) {
        state->cancelled = true;
        return 1;
    }
    return 0;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

// 2097152 gives "2 MB", 1572864 gives "1.5 MB", and 1048575, just under one MB, is written out in
// bytes.
std::string SizeText(int64_t bytes) {
    if (bytes >= (int64_t{1} << 20) && bytes % (int64_t{1} << 20) == 0)
        return Format("%lld MB", static_cast<long long>(bytes >> 20));
    if (bytes >= (int64_t{1} << 20))
        return Format("%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return Format("%lld bytes", static_cast<long long>(bytes));
}

Http::Http(HttpOptions opts) : options(std::move(opts)) {
    GlobalInit();
    handle = curl_easy_init();
}

Http::~Http() {
    if (handle)
        curl_easy_cleanup(static_cast<CURL*>(handle));
}

HttpResponse Http::Get(const std::string& url) {
    return Perform(url, false, nullptr, nullptr);
}

HttpResponse Http::Post(const std::string& url, const std::string& body) {
    return Perform(url, true, &body, nullptr);
}

HttpResponse Http::Download(const std::string& url, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        HttpResponse response;
        response.writeFailed = true;
        response.error = "the file cannot be created";
        return response;
    }
    // The file was opened with "wb", so earlier content is already gone, and a failed transfer
    // leaves whatever part had arrived.
    HttpResponse response = Perform(url, false, nullptr, file);
    // fwrite may only have filled a buffer, so a full disk can first show when fclose flushes it.
    // The download then no longer counts as transferred.
    if (std::fclose(file) != 0 && !response.writeFailed) {
        response.writeFailed = true;
        response.transferred = false;
    }
    return response;
}

HttpResponse Http::Perform(const std::string& url, bool post, const std::string* body, std::FILE* file) {
    HttpResponse response;
    CURL* curl = static_cast<CURL*>(handle);
    if (!curl) {
        response.error = "no transfer handle";
        return response;
    }
    TransferState state;
    state.body = file ? nullptr : &response.body;
    state.file = file;
    state.cancelTest = &cancelTest;
    state.limit = file ? options.maxDownloadBytes : options.maxBodyBytes;

    // Clears the options of the previous request, such as POST and its body pointer, but keeps
    // open connections for reuse.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, options.allowHttp ? "https,http" : "https");
    // A redirect is not followed; the caller gets its 3xx status and decides.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    // Ends a transfer that stays below this rate for lowSpeedSeconds, so a large but steady
    // download need not be bounded by its total time alone.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    // Answers kept in memory can have a time limit of their own; downloads, and requests without
    // such a limit, use the general one.
    const long wholeRequest =
        !file && options.answerTimeoutSeconds > 0 ? options.answerTimeoutSeconds : options.timeoutSeconds;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, wholeRequest);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // worker threads: no SIGALRM for name lookups
    if (!options.userAgent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    // Despite its name this must be 0, or libcurl never calls Progress and cancelling has no
    // effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    if (post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so the body must outlive the transfer; the caller's
        // string does. The explicit size lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body ? body->data() : "");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
    }

    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(curl);
    // errorText is a local array while the handle lives on, so the pointer is withdrawn before
    // returning.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = status;
    response.bytesWritten = state.bytes;
    response.cancelled = state.cancelled;
    response.writeFailed = state.writeFailed;
    response.tooLarge = state.tooLarge;
    // Says that the exchange completed, not that the server agreed: a 404 is also transferred, so
    // callers must look at status too.
    response.transferred = code == CURLE_OK;
    // Our own reasons come first, because libcurl would describe both cases merely as a failed
    // write.
    if (state.tooLarge)
        response.error =
            Format("The answer was larger than %s and was stopped.", SizeText(state.limit).c_str());
    else if (state.outOfMemory)
        response.error = "There was not enough memory for the answer.";
    else if (code != CURLE_OK)
        response.error = errorText[0] ? errorText : curl_easy_strerror(code);
    return response;
}

// Works byte by byte: a space becomes %20 and a two-byte UTF-8 letter becomes two escapes. '/' and
// '&' are escaped as well, so pass single components, not a whole URL.
std::string PercentEncode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Fills a local result and moves it to parts at the end, so a rejected URL leaves parts unchanged.
bool SplitUrl(std::string_view url, UrlParts& parts) {
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return false;
    UrlParts out;
    out.scheme = LowerCase(url.substr(0, schemeEnd));
    const size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos)
        authorityEnd = url.size();
    std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    if (authority.find('@') != std::string_view::npos || authority.empty())
        return false; // no credentials in addresses
    std::string_view portText;
    // An IPv6 address contains colons itself, so its port is looked for only after the closing
    // bracket. The host is stored without brackets.
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        out.host = LowerCase(authority.substr(1, close - 1));
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return false;
            portText = authority.substr(close + 2);
        }
    } else {
        const size_t colon = authority.rfind(':');
        out.host = LowerCase(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            portText = authority.substr(colon + 1);
    }
    if (out.host.empty())
        return false;
    if (!portText.empty()) {
        int port = 0;
        for (char c : portText) {
            // Testing port before each multiplication keeps it from overflowing on long digit
            // strings: 99999 is caught after the loop, 999999 at its sixth digit.
            if (c < '0' || c > '9' || port > 65535)
                return false;
            port = port * 10 + (c - '0');
        }
        if (port <= 0 || port > 65535)
            return false;
        out.port = port;
    } else {
        // Without a port the scheme decides; schemes other than http and https get 0.
        out.port = out.scheme == "https" ? 443 : out.scheme == "http" ? 80 : 0;
    }
    // The path keeps the query and fragment. When '?' follows the host directly, "?x=1" becomes
    // "/?x=1".
    out.path = authorityEnd < url.size() ? std::string(url.substr(authorityEnd)) : "/";
    if (out.path.front() != '/')
        out.path.insert(out.path.begin(), '/');
    parts = std::move(out);
    return true;
}

} // namespace platform
