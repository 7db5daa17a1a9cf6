#include "engines/trevasse/Engine.h"
