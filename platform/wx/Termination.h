#pragma once
// Termination requests (SIGTERM, as a log-out sends, SIGHUP, as a closed terminal sends, and SIGINT) end a wx
// program as its user would, whatever window is open. A window shown modally lives on the stack of the code
// that showed it, and work that yields runs event handlers under itself: closing the program there would free
// windows and documents under that code. So a request ends every modal window (native message
// boxes and file choosers included) and opens no new one, yielding work sees the request and stops,
// and the program is closed only once the UI thread is back at its main loop with none of that
// left on its stack. A signal the program inherited as ignored (nohup) stays ignored.

#include <functional>

namespace platform {

// A modal window with work of its own (threads) ends itself on a request: it cancels the work,
// waits for it with its loop still running, then ends.
class EndsOnTermination {
public:
    virtual void EndForTermination() = 0;

protected:
    ~EndsOnTermination() = default;
};

// Installs the handling once, from the UI thread. After a request, closeProgram runs on the UI
// thread at the main loop's own level; it closes the program without questions. The same signal
// again, or a program that has not ended within the grace time (counted from the last step long
// work noted, see NoteWorkProgress), is ended by the signal.
void InstallTerminationHandling(std::function<void()> closeProgram);
// Gives back what the handling holds in the toolkit; called once the main loop has ended.
void EndTerminationHandling();

// True once a termination was requested (any thread).
bool TerminationRequested();

// True when the UI thread runs in its main loop's own level: no modal window, no yield and no
// nested loop of the toolkit (a native box, a pop-up menu) below the caller.
bool AtMainLoopLevel();

// Ends the innermost window shown modally as its Cancel would; called again (a request does so
// until none is left), the next one once that one has returned.
void EndModalWindows();

} // namespace platform
