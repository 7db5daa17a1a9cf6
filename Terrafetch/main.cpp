#include "Terrafetch/ui/TerrafetchApp.h"

int main(int argc, char** argv) {
    return RunTerrafetch(argc, argv);
}
