#pragma once

#include "helpers/ReviewsDb.h"

namespace lumira {

// Sets ReviewsDbPath and NotesDbPath, offers to create missing databases from the templates,
// opens the reviews database and its settings. False: the start-up must end (ShutDown has run).
bool InitialiseLumiraMDB();

} // namespace lumira
