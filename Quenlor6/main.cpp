/*
 * Passes the command line to RunQuenlor6, whose result becomes the exit status.
 */
#include "Quenlor6/app/ui/RunQuenlor6.h"
#include "platform/core/OpenMpWait.h"

int main(int argc, char** argv) {
    return RunQuenlor6(argc, argv);
}
