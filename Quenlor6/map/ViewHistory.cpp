/*
 * Keeps the visited views in the document as a sequence with an iterator on the current one.
 * Recording a view cuts off what follows the current entry and makes the new one current; stepping
 * moves the iterator and copies out the entry it lands on. A failed step leaves the caller's state
 * untouched.
 */
#include "Quenlor6/map/ViewHistory.h"

#include "Quenlor6/document/QNL4Doc.h"

#include <iterator>

void PushViewState(CQNL4Doc& document, const ViewState& state) {
    auto& history = document.ViewHistory;
    // With A, B, C and B current, pushing D erases C and leaves A, B, D. The end test is needed
    // because end() has no next.
    if (!history.empty() && document.ViewHistoryCurrent != history.end())
        history.erase(std::next(document.ViewHistoryCurrent), history.end());
    history.push_back(state);
    document.ViewHistoryCurrent = std::prev(history.end());
}

bool CanGoBack(const CQNL4Doc& document) {
    const auto& history = document.ViewHistory;
    return !history.empty() && document.ViewHistoryCurrent != history.begin();
}

bool CanGoForward(const CQNL4Doc& document) {
    const auto& history = document.ViewHistory;
    if (history.empty() || document.ViewHistoryCurrent == history.end())
        return false;
    return std::next(document.ViewHistoryCurrent) != history.end();
}

bool StepBack(CQNL4Doc& document, ViewState& state) {
    if (!CanGoBack(document))
        return false;
    --document.ViewHistoryCurrent;
    state = *document.ViewHistoryCurrent;
    return true;
}

bool StepForward(CQNL4Doc& document, ViewState& state) {
    auto& history = document.ViewHistory;
    if (history.empty() || document.ViewHistoryCurrent == history.end())
        return false;
    ++document.ViewHistoryCurrent;
    // A step past the newest view is taken back, so the iterator rests on a real entry.
    if (document.ViewHistoryCurrent == history.end()) {
        document.ViewHistoryCurrent = std::prev(history.end());
        return false;
    }
    state = *document.ViewHistoryCurrent;
    return true;
}
