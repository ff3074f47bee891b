// What the rest of the host needs to know of the store platform that runs:
// the account that chooses the save folder, and the store's language.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// The Steam account id, when Steam runs with a user interface.
bool steamAccountId(uint64_t& id);
// The Epic account id as text, when an Epic user is logged in.
bool epicAccountId(std::string& id);
// Steam's game language name (e.g. "german"), when Steam runs.
bool steamGameLanguage(std::string& name);
// Steam runs (its achievements object exists).
bool steamRunning();
// Steam Input's input type of the controller at an XInput gamepad index,
// when Steam runs and has a controller there.
bool steamInputType(int32_t gamepadIndex, int32_t& type);

}  // namespace vesk
