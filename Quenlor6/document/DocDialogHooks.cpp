/*
 * Hands every caller the same opener table, built on first use.
 */
#include "Quenlor6/document/DocDialogHooks.h"

DocDialogHooks& GetDocDialogHooks() {
    static DocDialogHooks hooks;
    return hooks;
}
