#pragma once
// The progress window of zip operations and contouring, without the toolkit: a window interface
// the wx side implements, the zip callback that opens it at the first file, and a ProgressSink that
// drives it for work reporting fractions.

#include "platform/core/ProgressChannel.h"
#include "platform/core/Zip.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// A modeless window with a text line, a bar from 0 to its range and a Cancel button. While it
// exists the program's other windows are disabled.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    // The text, compacted in the middle to fit.
    virtual void SetText(const std::string& text) = 0;
    virtual void SetRange(int upper) = 0;
    // Moves the bar forward only.
    virtual void SetPos(int position) = 0;
    virtual int GetPos() const = 0;
    // Position 0 and no text.
    virtual void Reset() = 0;
    // Lets waiting events run, then tells whether Cancel was pressed.
    virtual bool CheckCancel() = 0;

    // Makes a window; null (no window, nothing shown) until the program installs a maker.
    static std::function<std::unique_ptr<ProgressWindow>()> Create;
};

// Zip progress: the window opens at the first file and stays until the object goes; each file
// shows its path and restarts the bar. A Cancel answers false at the next report.
//
// A project's save runs one bar over the whole save instead: first each member file is written,
// then all are compressed into the data zip, which the text says (the names come round a second
// time). A project's open runs one bar over the members it extracts. Both show the files by what
// they hold for the user (a theme, a run's output), never by a work file's name or path.
class CZipProgressData : public platform::ZipActionCallback {
public:
    CZipProgressData() = default;
    ~CZipProgressData() override;
    CZipProgressData(const CZipProgressData&) = delete;
    CZipProgressData& operator=(const CZipProgressData&) = delete;

    void StartFile(const std::string& nameInArchive, const std::string& pathOnDisk) override;
    bool ReportProgress(uint64_t amount) override;

    // The save begins: `files` member files are to be written (each through StartFile).
    void BeginWholeSave(int files);
    // What the member is shown as while it is written and added.
    void ShowMemberAs(const std::string& nameInArchive, const std::string& shownAs);
    // The member files are written; adding them to the zip (named `into` for the user) reads
    // `bytes` in all.
    void BeginAdding(uint64_t bytes, const std::string& into = std::string());
    // The open begins: its members hold `bytes` in all.
    void BeginWholeOpen(uint64_t bytes);
    // Whether a save or an open names its members through ShowMemberAs.
    bool NamesMembers() const { return stage != Stage::EachFile; }

    ProgressWindow* Window() const { return window.get(); }
    bool Cancelled() const { return cancelled; }

    // The bar's range: a file's bytes are shown in this many steps.
    static constexpr int BarSteps = 1000;
    // The part of a whole save's bar that writing the member files fills; adding them to the zip
    // (reading them all again) fills the rest.
    static constexpr double WritingShare = 0.5;

private:
    enum class Stage { EachFile, Writing, Adding, Opening };
    Stage stage = Stage::EachFile;
    int filesExpected = 0;
    int filesStarted = 0;
    uint64_t bytesExpected = 0;
    uint64_t bytesDone = 0;
    std::map<std::string, std::string> shownNames;
    std::string addingInto;
    bool rangePending = false;
    bool cancelled = false;
    std::unique_ptr<ProgressWindow> window;
};

// Work that reports fractions (contouring) drives a progress window through this sink.
class ProgressWindowSink : public platform::ProgressSink {
public:
    explicit ProgressWindowSink(std::string caption);
    void PostPosition(double fraction) override;
    void PostStatus(const std::string& text) override;
    void PostCompletion(int) override {}
    bool CancelRequested() const override;

private:
    std::unique_ptr<ProgressWindow> window;
};
