/*
 * Passes the command line to RunSkyfetch and returns its result as the exit status.
 */
#include "Skyfetch/ui/SkyfetchApp.h"

int main(int argc, char** argv) {
    return RunSkyfetch(argc, argv);
}
