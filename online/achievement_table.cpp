// The achievement table and the progress statistics. The store keys below are
// PLACEHOLDERS in the store's key format (prefix by game part, upper case,
// digits and underscores); the keys configured for the product in each store
// replace them. Thresholds and record positions are the product's own.
#include <array>
#include <cstddef>
#include <utility>

#include "online/achievements.h"

namespace vesk {
namespace {

constexpr int KEY_SIZE = 24;

constexpr const char* prefixFor(int index) {
    if (index <= 100) return "VZ1_";
    if (index <= 167) return "VZ2_";
    if (index <= 191) return "VZ2G_";
    if (index <= 252) return "VZ3_";
    if (index <= 274) return "VZ3G_";
    return "VZX_CR_";
}

// "<prefix><kind>_<three digits>", e.g. "VZ2G_ACHIEVEMENT_170".
constexpr std::array<char, KEY_SIZE> placeholderKey(const char* kind, int index) {
    std::array<char, KEY_SIZE> key{};
    int n = 0;
    for (const char* p = prefixFor(index); *p; ++p) key[n++] = *p;
    for (const char* p = kind; *p; ++p) key[n++] = *p;
    key[n++] = '_';
    key[n++] = static_cast<char>('0' + index / 100);
    key[n++] = static_cast<char>('0' + index / 10 % 10);
    key[n++] = static_cast<char>('0' + index % 10);
    return key;
}

template <std::size_t... I>
constexpr std::array<std::array<char, KEY_SIZE>, sizeof...(I)> keysFor(const char* kind, std::index_sequence<I...>) {
    return {placeholderKey(kind, static_cast<int>(I))...};
}

constexpr auto ACHIEVEMENT_KEYS = keysFor("ACHIEVEMENT", std::make_index_sequence<ACHIEVEMENT_COUNT>());
constexpr auto STAT_KEYS = keysFor("STAT", std::make_index_sequence<ACHIEVEMENT_COUNT>());

// Records whose threshold is not 1: {record, threshold}.
constexpr int32_t THRESHOLDS[][2] = {
    {5, 14},   {6, 15},   {7, 7},    {8, 9},    {27, 36},  {33, 51},  {46, 11},  {50, 18},  {53, 6},   {60, 2},
    {61, 3},   {64, 2},   {65, 3},   {71, 7},   {72, 3},   {79, 47},  {81, 72},  {97, 11},  {109, 21}, {110, 9},
    {111, 6},  {112, 12}, {130, 9},  {142, 9},  {173, 15}, {199, 15}, {200, 8},  {201, 11}, {202, 17}, {203, 9},
    {209, 6},  {226, 3},  {238, 2},  {239, 3},  {255, 6},  {256, 6},  {257, 3},  {273, 6},  {278, 3},  {286, 4},
};

constexpr int32_t thresholdOf(int index) {
    for (const auto& t : THRESHOLDS)
        if (t[0] == index) return t[1];
    return 1;
}

template <std::size_t... I>
constexpr std::array<AchievementRecord, sizeof...(I)> makeTable(std::index_sequence<I...>) {
    return {AchievementRecord{static_cast<int32_t>(I), ACHIEVEMENT_KEYS[I].data(), 0, thresholdOf(I)}...};
}

}  // namespace

// Constant-initialised: ready before any other start-up code runs.
std::array<AchievementRecord, ACHIEVEMENT_COUNT> achievementTable =
    makeTable(std::make_index_sequence<ACHIEVEMENT_COUNT>());

const ProgressStat progressStats[PROGRESS_STAT_COUNT] = {
    {27, STAT_KEYS[27].data()},   {60, STAT_KEYS[60].data()},   {64, STAT_KEYS[64].data()},
    {61, STAT_KEYS[61].data()},   {142, STAT_KEYS[142].data()}, {209, STAT_KEYS[209].data()},
    {226, STAT_KEYS[226].data()}, {238, STAT_KEYS[238].data()}, {239, STAT_KEYS[239].data()},
    {273, STAT_KEYS[273].data()}, {278, STAT_KEYS[278].data()}, {286, STAT_KEYS[286].data()},
};

}  // namespace vesk
