#include "host/save_file.h"

namespace vesk {

// No save file is kept yet: the settings block stays as initialised.
void loadSaveFile() {}

}  // namespace vesk
