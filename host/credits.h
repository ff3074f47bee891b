// The credits table shown by the game modules: product data compiled in from
// a text file at build time (cmake/make_credits.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

constexpr int32_t CREDIT_STYLE_PLAIN = 0;    // a name, or a blank line with the empty text
constexpr int32_t CREDIT_STYLE_ROLE = 1;     // a role title
constexpr int32_t CREDIT_STYLE_HEADING = 2;  // a section heading

struct CreditLine {
    const char* text;
    int32_t style;
};
static_assert(offsetof(CreditLine, style) == 8 && sizeof(CreditLine) == 16);

// The rows, then one row whose text is null.
extern const int32_t CREDIT_LINE_COUNT;
extern const CreditLine CREDIT_LINES[];

// Slot 30: stores the row count and returns the first row.
const CreditLine* getCredits(int32_t* count);

}  // namespace vesk
