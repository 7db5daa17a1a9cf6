/*
 * Turns zip callbacks and fractional reports into positions, text and cancel checks on a progress
 * window. A Begin call chooses the stage, StartFile opens the window at the first file and sets
 * its text, and ReportProgress moves the bar and answers whether to go on. A save calls
 * BeginWholeSave, then ShowMemberAs, then BeginAdding once the members are written.
 * ProgressWindowSink drives a window of its own for work that knows just a fraction.
 */
#include "Quenlor6/document/ZipProgress.h"

#include <algorithm>

std::function<std::unique_ptr<ProgressWindow>()> ProgressWindow::Create;

CZipProgressData::~CZipProgressData() = default;

void CZipProgressData::StartFile(const std::string& nameInArchive, const std::string& pathOnDisk) {
    ZipActionCallback::StartFile(nameInArchive, pathOnDisk);
    const bool whole = stage != Stage::EachFile;
    if (!window) {
        if (ProgressWindow::Create)
            window = ProgressWindow::Create();
        if (window && whole)
            window->SetRange(BarSteps);
    } else if (!whole) {
        window->Reset();
    }
    if (stage == Stage::Writing)
        ++filesStarted;
    if (window) {
        if (whole) {
            // A member without a ShowMemberAs entry falls back to its name in the archive.
            const auto shown = shownNames.find(nameInArchive);
            std::string text = shown != shownNames.end() ? shown->second : nameInArchive;
            // The second half of a save goes over the same files again: said, so it does not read
            // as the save starting over.
            if (stage == Stage::Adding)
                text =
                    (addingInto.empty() ? "Compressing: " : "Compressing into " + addingInto + ": ") + text;
            window->SetText(text);
        } else {
            window->SetText(pathOnDisk.empty() ? nameInArchive : pathOnDisk);
        }
        window->SetCaption(kind == Add ? "Adding Files" : kind == Extract ? "Extracting Files" : "");
    }
    // Per-file bars get their range at the first report; whole-operation bars got theirs when the
    // window was made.
    rangePending = !whole;
}

bool CZipProgressData::ReportProgress(uint64_t amount) {
    // Counted ahead of the window test, so the sum stays right with no window as well.
    if (stage == Stage::Adding || stage == Stage::Opening)
        bytesDone += amount;
    if (!window)
        return true;
    if (rangePending) {
        window->SetRange(BarSteps);
        rangePending = false;
    }
    if (stage == Stage::EachFile) {
        // The floor of 1 keeps an empty file from dividing by zero.
        const uint64_t total = std::max<uint64_t>(totalToDo, 1);
        window->SetPos(static_cast<int>(std::min<uint64_t>(totalSoFar, total) * BarSteps / total));
    } else {
        const auto part = [](double done, double total) {
            return total > 0 ? std::min(done / total, 1.0) : 1.0;
        };
        double fraction = 0;
        if (stage == Stage::Writing) {
            // With 4 files expected and the second half written, part(1 + 0.5, 4) is 0.375 and
            // WritingShare makes it 0.1875: position 188.
            const double inFile =
                totalToDo > 0 ? part(static_cast<double>(totalSoFar), static_cast<double>(totalToDo)) : 0;
            fraction = WritingShare * part(filesStarted - 1 + inFile, filesExpected);
        } else if (stage == Stage::Opening) {
            fraction = part(static_cast<double>(bytesDone), static_cast<double>(bytesExpected));
        } else {
            fraction = WritingShare + (1 - WritingShare) * part(static_cast<double>(bytesDone),
                                                                static_cast<double>(bytesExpected));
        }
        window->SetPos(static_cast<int>(fraction * BarSteps + 0.5));
    }
    // Cancel is sticky: once set, the window is no longer asked and later reports keep answering
    // false.
    cancelled = cancelled || window->CheckCancel();
    return !cancelled;
}

void CZipProgressData::BeginWholeSave(int files) {
    stage = Stage::Writing;
    filesExpected = std::max(files, 0);
    filesStarted = 0;
    // Clears the names, so ShowMemberAs has to come after this call. BeginAdding keeps them for
    // the second pass.
    shownNames.clear();
}

void CZipProgressData::ShowMemberAs(const std::string& nameInArchive, const std::string& shownAs) {
    shownNames[nameInArchive] = shownAs;
}

void CZipProgressData::BeginAdding(uint64_t bytes, const std::string& into) {
    stage = Stage::Adding;
    bytesExpected = bytes;
    bytesDone = 0;
    addingInto = into;
}

void CZipProgressData::BeginWholeOpen(uint64_t bytes) {
    stage = Stage::Opening;
    bytesExpected = bytes;
    bytesDone = 0;
    shownNames.clear();
}

ProgressWindowSink::ProgressWindowSink(std::string caption) {
    if (ProgressWindow::Create)
        window = ProgressWindow::Create();
    if (window) {
        window->SetCaption(caption);
        window->SetRange(100);
    }
}

void ProgressWindowSink::PostPosition(double fraction) {
    // Out-of-range fractions are clamped first; 0.256 gives 25, as the cast truncates.
    if (window)
        window->SetPos(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

void ProgressWindowSink::PostStatus(const std::string& text) {
    if (window)
        window->SetText(text);
}

bool ProgressWindowSink::CancelRequested() const {
    return window && window->CheckCancel();
}
