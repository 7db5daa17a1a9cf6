// Writes the factory preferences file the program installs as "defaults.cfg".
#include "Quenlor6/preferences/FactoryPreferences.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <defaults.cfg>\n", argv[0]);
        return 2;
    }
    AppSettings settings;
    SetFactoryPreferences(settings);
    if (!settings.WriteConfigFile(argv[1])) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
