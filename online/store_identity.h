// What the rest of the host needs to know of the store platform that runs:
// the account that chooses the save folder, the store's language and, under
// Steam, the kind of controller behind an XInput pad.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// True while Steam runs (its achievements object exists).
bool steamRuns();
// The Steam account id, when Steam runs with a user interface.
bool steamAccountId(uint64_t& id);
// Steam's game language name (e.g. "german"), when Steam runs.
bool steamGameLanguage(std::string& name);
// The Steam Input type (STEAM_INPUT_TYPE_...) of XInput pad `gamepadIndex`,
// when Steam runs and has a controller there.
bool steamInputType(int32_t gamepadIndex, int32_t& type);
// The Epic account id as text, when an Epic user is logged in.
bool epicAccountId(std::string& id);

}  // namespace vesk
