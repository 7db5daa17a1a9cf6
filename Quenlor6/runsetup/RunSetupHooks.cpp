/*
 * Holds the one shared set of hooks through which the set-up pages reach editors and dialogs, and
 * builds the request for a new weather stream.
 */
#include "Quenlor6/runsetup/RunSetupHooks.h"

RunSetupHooks& GetRunSetupHooks() {
    static RunSetupHooks hooks;
    return hooks;
}

int OpenRunSheet(CRun& run) {
    auto& hooks = GetRunSetupHooks();
    return hooks.showRunSheet ? hooks.showRunSheet(run) : 0;
}

void ShowRunSetupHelp(int topic) {
    auto& hooks = GetRunSetupHooks();
    if (hooks.showHelpTopic)
        hooks.showHelpTopic(topic);
}

StreamEditorRequest StreamEditorRequest::ForNewStream(const RecordDates& dates) {
    WxStream stream;
    for (int i = 0; i < dates.count; ++i) {
        WxRecord record;
        // The span is in days, so record 6 lies 0.25 days, or six hours, after the start.
        record.time = dates.start + platform::OleDateTimeSpan(i / 24.0);
        stream.records.push_back(record);
    }
    stream.loaded = true;
    // With a count of 0 both times stay invalid, which leaves the period to the editor.
    platform::OleDateTime first = platform::OleDateTime::MakeInvalid(), last = first;
    if (!stream.records.empty()) {
        first = stream.records.front().time;
        last = stream.records.back().time;
    }
    StreamEditorRequest request(first, last);
    request.stream = std::move(stream);
    return request;
}
