// savegame.dat: the save image with the persisted settings.
#pragma once

namespace vesk {

// Loads or makes the save image and the settings; writes slots 21-28 and 30.
void loadSaveFile();

}  // namespace vesk
