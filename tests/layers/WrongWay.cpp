// Built only by the layer test, with the data layer's include folder alone: the jobs layer lies
// above data, so this include must not be found.
#include "jobs/JobRun.h"
