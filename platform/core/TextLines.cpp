/*
 * Turns bytes into lines and text into CRLF files. LineReader feeds ReadLine from one buffer
 * through Get and Peek, which both rely on Refill, so a file and a text in memory take the same
 * path. CrlfWriter sends its output through Put, which does nothing after a failure, so callers
 * may write on and check Commit() once. In ReplaceOnCommit mode the bytes go to a
 * FileReplacement's temporary file until then.
 */
#include "platform/core/TextLines.h"

#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/WriteFailure.h"

#include "base/TextLines.h"

#include <cerrno>
#include <cstdarg>

namespace platform {

// Call this once per text: the ampersand of an entity already there is escaped again. An
// apostrophe passes unchanged.
std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {
constexpr size_t ReadChunk = 65536;
}

LineReader::LineReader() = default;

LineReader::LineReader(const std::string& path) {
    Open(path);
}

LineReader::~LineReader() {
    Close();
}

bool LineReader::Open(const std::string& path, std::string* why) {
    Close();
    file = OpenRegularFile(path, "rb", why);
    return file != nullptr;
}

void LineReader::OpenText(std::string text) {
    Close();
    buffer = std::move(text);
    fromText = true;
}

void LineReader::Close() {
    if (file)
        std::fclose(file);
    file = nullptr;
    fromText = false;
    buffer.clear();
    pos = 0;
    atEnd = false;
    failed = false;
}

// True when pos points at an unread byte. A text in memory sits whole in buffer and has no file,
// so it ends when buffer is used up. An error sets failed only on a read that brings no bytes;
// bytes that came before it are still handed out.
bool LineReader::Refill() {
    if (pos < buffer.size())
        return true;
    if (!file)
        return false;
    buffer.resize(ReadChunk);
    size_t got = std::fread(buffer.data(), 1, ReadChunk, file);
    buffer.resize(got);
    pos = 0;
    if (got == 0 && std::ferror(file))
        failed = true;
    return got > 0;
}

int LineReader::Get() {
    if (!Refill()) {
        atEnd = true;
        return EOF;
    }
    // Without the cast a byte 0xFF would become -1 where char is signed and look like EOF.
    return static_cast<unsigned char>(buffer[pos++]);
}

int LineReader::Peek() {
    if (!Refill())
        return EOF;
    return static_cast<unsigned char>(buffer[pos]);
}

bool LineReader::ReadLine(std::string& line, size_t maxChars) {
    line.clear();
    if (!IsOpen() || failed)
        return false;
    if (maxChars == 0)
        maxChars = 1;
    const bool read = base::ReadTextLine([this] { return Get(); }, [this] { return Peek(); }, line, maxChars);
    // A read error in mid-line makes the result false although line may already hold characters.
    return read && !failed;
}

bool LineReader::ReadLine(std::string& line) {
    return ReadLine(line, static_cast<size_t>(-1));
}

std::optional<std::vector<std::string>> ReadAllLines(const std::string& path) {
    LineReader reader;
    if (!reader.Open(path))
        return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line))
        lines.push_back(line);
    if (reader.Failed())
        return std::nullopt;
    return lines;
}

CrlfWriter::CrlfWriter() = default;

// An uncommitted replacement is thrown away, but a directly written file is flushed and closed
// with its result lost. Call Commit() to learn of a failure.
CrlfWriter::~CrlfWriter() {
    if (replacement)
        Abandon();
    else if (file)
        Commit();
}

bool CrlfWriter::Open(const std::string& target, Mode mode) {
    Abandon();
    path = target;
    failed = false;
    lastWasCr = false;
    error = 0;
    std::string writePath = target;
    if (mode == Mode::ReplaceOnCommit) {
        replacement = std::make_unique<FileReplacement>(target);
        if (!replacement->IsReady()) {
            replacement.reset();
            failed = true;
            return false;
        }
        writePath = replacement->TempPath();
    }
    file = std::fopen(writePath.c_str(), "wb");
    if (!file) {
        // Fail() reads errno, so it comes before the reset, whose clean-up may change it.
        Fail();
        replacement.reset();
    }
    return file != nullptr;
}

void CrlfWriter::Put(const char* data, size_t size) {
    if (!file || failed || size == 0)
        return;
    if (std::fwrite(data, 1, size, file) != size)
        Fail();
}

// Unconverted stretches go out in one piece: for a, LF, b it puts a, then CR LF, then b. lastWasCr
// outlives the call, so a CR that ends one text and an LF that starts the next stay one line end.
void CrlfWriter::Write(std::string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' && !lastWasCr) {
            Put(text.data() + start, i - start);
            Put("\r\n", 2);
            start = i + 1;
        }
        lastWasCr = c == '\r';
    }
    Put(text.data() + start, text.size() - start);
}

void CrlfWriter::WriteLine(std::string_view line) {
    Write(line);
    Write("\n");
}

void CrlfWriter::Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = FormatV(fmt, args);
    va_end(args);
    Write(text);
}

void CrlfWriter::WriteBytes(const void* data, size_t size) {
    Put(static_cast<const char*>(data), size);
    if (size > 0)
        lastWasCr = static_cast<const char*>(data)[size - 1] == '\r';
}

bool CrlfWriter::Flush() {
    if (!file)
        return false;
    if (std::fflush(file) != 0 || std::ferror(file))
        Fail();
    return !failed;
}

bool CrlfWriter::Commit() {
    if (!file)
        return false;
    Flush();
    if (std::fclose(file) != 0)
        Fail();
    file = nullptr;
    if (replacement) {
        // Cleared so that a replacement refused without a system error leaves error at 0 instead
        // of an old, unrelated reason.
        errno = 0;
        bool ok = !failed && replacement->Commit();
        if (!ok) {
            if (!failed)
                Fail();
            replacement->Abandon();
        }
        replacement.reset();
        return ok;
    }
    return !failed;
}

void CrlfWriter::Abandon() {
    if (file)
        std::fclose(file);
    file = nullptr;
    if (replacement)
        replacement->Abandon();
    replacement.reset();
}

void CrlfWriter::Fail() {
    // Keeps the errno of the first failure; later ones may only follow from it.
    if (!failed && error == 0)
        error = errno;
    failed = true;
}

std::string CrlfWriter::FailureReason() const {
    return WriteFailureReason(path, error);
}

std::string CrlfWriter::FailureText() const {
    return NotWrittenText(path, FailureReason());
}

} // namespace platform
