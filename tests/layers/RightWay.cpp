// Built only by the layer test, with the jobs layer's include folders: every layer below it is
// seen.
#include "data/FileIO.h"
#include "jobs/JobRun.h"
#include "link/ScaleLink.h"
#include "protocol/ScaleFrame.h"
