// Fills `gl` for the context current on this thread.
#pragma once

namespace vesk {

// Returns the name of the first required entry point that is missing, or null.
const char* loadGlApi();

}  // namespace vesk
