/*
 * Hands the command line to RunTerrafetch and returns its exit code.
 */
#include "Terrafetch/ui/TerrafetchApp.h"
#include "platform/core/OpenMpWait.h"

int main(int argc, char** argv) {
    return RunTerrafetch(argc, argv);
}
