/*
 * Hands the compiled-in credit rows and their count to the modules.
 */
#include "host/credits.h"

namespace vesk {

const CreditLine* getCredits(int32_t* count) {
    *count = CREDIT_LINE_COUNT;
    return CREDIT_LINES;
}

}  // namespace vesk
