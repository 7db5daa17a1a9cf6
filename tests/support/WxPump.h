#pragma once
// Event pumping and wx assertion reporting for window tests of any of the suite's programs.

#include <gtest/gtest.h>

#include <chrono>

#include <wx/app.h>
#include <wx/string.h>
#include <wx/utils.h>

namespace wxtest {

inline void FailOnAssert(const wxString& file, int line, const wxString&, const wxString& cond,
                         const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " at " << file.utf8_string() << ":" << line
                  << " " << msg.utf8_string();
}

inline void Pump(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    }
}

// How long a wait for the program goes on before it is taken for hung. The condition alone passes
// a wait: a loaded machine makes a map page or a worker take their time, and only a hang must end.
constexpr int HangGuardSeconds = 240;

// Pumps until the condition holds or the seconds have passed; the condition's last value.
template <class Condition> bool PumpUntil(Condition condition, int seconds = HangGuardSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        Pump(2);
    }
    return condition();
}

} // namespace wxtest
