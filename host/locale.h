// The user's locale, as far as the host core needs it.
#pragma once

namespace vesk {

// True when the user's default locale name is exactly "en-US".
bool userLocaleIsEnUs();

}  // namespace vesk
