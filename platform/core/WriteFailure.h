#pragma once
// What a failed save tells its user: the file that could not be written and the system's reason
// (permission, no space, ...), in the same words for every save.

#include <string>

namespace platform {

// "<path> could not be written: <reason>." The reason starts with its capital, as the system
// gives it ("Permission denied").
std::string NotWrittenText(const std::string& path, const std::string& reason);

// The system's reason a new file cannot be made beside path now: a file is made in path's folder
// and removed again. Empty when one can be made (the reason was elsewhere, e.g. in a write).
std::string WhyFolderNotWritable(const std::string& path);

// The reason for a failed write of path: what WhyFolderNotWritable finds, else what keeps the
// record of saves from being used (WorkRecordProblem), else the system's text
// for error (errno where the write failed) when it is set (ECANCELED: the user gave up waiting for
// another program's save there), else fallback.
std::string WriteFailureReason(const std::string& path, int error,
                               const std::string& fallback = "the file could not be completed");

} // namespace platform
