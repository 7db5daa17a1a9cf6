#pragma once
// Text files line by line. Readers end a line where the engines do (LF, CRLF or a lone CR); writers
// write CRLF, the line end of the files exchanged with the original platform.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FileReplacement;

// The text with &, <, > and " written as XML entities, for element text and quoted attributes.
std::string EscapeXml(std::string_view text);

// Reads a file (or a text held in memory) line by line.
class LineReader {
public:
    LineReader();
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // A regular file only; when it does not open, why (when given) gets the reason.
    bool Open(const std::string& path, std::string* why = nullptr);
    void OpenText(std::string text);
    bool IsOpen() const { return file != nullptr || fromText; }
    void Close();

    // Reads like fgets with a buffer of maxChars + 1: at most maxChars characters, the line end
    // included, so a longer line comes back in several pieces. CRLF counts as one character, as in
    // text mode; a lone CR ends a line as LF does. The line end is removed. False at the end of the
    // file (nothing read) or on a read error.
    bool ReadLine(std::string& line, size_t maxChars);
    // Reads a whole line of any length.
    bool ReadLine(std::string& line);

    // True once a read has met the end of the file.
    bool AtEnd() const { return atEnd; }
    bool Failed() const { return failed; }

private:
    int Get();
    int Peek();
    bool Refill();

    std::FILE* file = nullptr;
    bool fromText = false;
    std::string buffer;
    size_t pos = 0;
    bool atEnd = false;
    bool failed = false;
};

// All lines of a file without their line ends; nothing when it cannot be opened or read.
// A last line without a line end counts; a final line end does not add an empty line.
std::optional<std::vector<std::string>> ReadAllLines(const std::string& path);

// Writes text with CRLF line ends. Failures of any write, the flush or the close are collected
// and reported by Commit().
class CrlfWriter {
public:
    enum class Mode {
        Direct,          // write the target itself
        ReplaceOnCommit, // write a temporary file beside it; Commit() renames it over the target
    };

    CrlfWriter();
    // Without a successful Commit(), ReplaceOnCommit leaves the old file as it was.
    ~CrlfWriter();
    CrlfWriter(const CrlfWriter&) = delete;
    CrlfWriter& operator=(const CrlfWriter&) = delete;

    bool Open(const std::string& path, Mode mode = Mode::Direct);
    bool IsOpen() const { return file != nullptr; }
    const std::string& Path() const { return path; }

    // Each '\n' is written as CRLF (a CRLF already in the text stays as it is).
    void Write(std::string_view text);
    void WriteLine(std::string_view line = {});
    // printf in the C locale, then as Write.
    void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Raw bytes, no line-end conversion.
    void WriteBytes(const void* data, size_t size);

    bool Flush();
    // True while every write so far succeeded.
    bool Good() const { return file != nullptr && !failed; }

    // Flushes and closes; in ReplaceOnCommit mode renames the temporary file over the target only
    // when everything succeeded. True when the whole text is in the target.
    bool Commit();
    bool Close() { return Commit(); }
    // Stops writing; ReplaceOnCommit removes the temporary file.
    void Abandon();
    // After a failed Open, write or Commit: the system's reason ("Permission denied", "No space
    // left on device").
    std::string FailureReason() const;
    // "<path> could not be written: <reason>.", for the message of a failed save.
    std::string FailureText() const;

private:
    void Fail();

    void Put(const char* data, size_t size);

    std::FILE* file = nullptr;
    std::string path;
    std::unique_ptr<FileReplacement> replacement;
    bool failed = false;
    bool lastWasCr = false;
    int error = 0; // errno of the first failure, 0 when the system gave none
};

} // namespace platform
