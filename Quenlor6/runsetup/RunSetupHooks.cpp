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
