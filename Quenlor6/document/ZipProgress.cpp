#include "Quenlor6/document/ZipProgress.h"

#include <algorithm>

std::function<std::unique_ptr<ProgressWindow>()> ProgressWindow::Create;

CZipProgressData::~CZipProgressData() = default;

void CZipProgressData::StartFile(const std::string& nameInArchive, const std::string& pathOnDisk) {
    ZipActionCallback::StartFile(nameInArchive, pathOnDisk);
    if (!window) {
        if (ProgressWindow::Create)
            window = ProgressWindow::Create();
    } else {
        window->Reset();
    }
    if (window) {
        window->SetText(pathOnDisk.empty() ? nameInArchive : pathOnDisk);
        window->SetCaption(kind == Add ? "Adding Files" : kind == Extract ? "Extracting Files" : "");
    }
    rangePending = true;
}

bool CZipProgressData::ReportProgress(uint64_t) {
    if (!window)
        return true;
    if (rangePending) {
        window->SetRange(BarSteps);
        rangePending = false;
    }
    const uint64_t total = std::max<uint64_t>(totalToDo, 1);
    window->SetPos(static_cast<int>(std::min<uint64_t>(totalSoFar, total) * BarSteps / total));
    cancelled = cancelled || window->CheckCancel();
    return !cancelled;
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
