/* jsmn, the JSON tokeniser of the job client, compiled once (non-strict mode). */
#include <jsmn.h>
