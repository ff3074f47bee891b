// The achievement table and the progress statistics. The store keys come from
// the build's key file (VESK_ACHIEVEMENT_KEYS_FILE, checked when the build is
// configured); thresholds and record positions are the product's own.
#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include "achievement_keys.h"
#include "online/achievements.h"

namespace vesk {
namespace {

static_assert(std::size(ACHIEVEMENT_KEYS) == ACHIEVEMENT_COUNT);
static_assert(std::size(PROGRESS_STAT_KEYS) == PROGRESS_STAT_COUNT);

constexpr std::string_view prefixFor(int index) {
    if (index <= 100) return "VZ1_";
    if (index <= 167) return "VZ2_";
    if (index <= 191) return "VZ2G_";
    if (index <= 252) return "VZ3_";
    if (index <= 274) return "VZ3G_";
    return "VZX_CR_";
}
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
    return {AchievementRecord{static_cast<int32_t>(I), ACHIEVEMENT_KEYS[I], 0, thresholdOf(I)}...};
}

}  // namespace

// Constant-initialised: ready before any other start-up code runs.
std::array<AchievementRecord, ACHIEVEMENT_COUNT> achievementTable =
    makeTable(std::make_index_sequence<ACHIEVEMENT_COUNT>());

constexpr ProgressStat progressStats[PROGRESS_STAT_COUNT] = {
    {27, PROGRESS_STAT_KEYS[0]},   {60, PROGRESS_STAT_KEYS[1]},   {64, PROGRESS_STAT_KEYS[2]},
    {61, PROGRESS_STAT_KEYS[3]},   {142, PROGRESS_STAT_KEYS[4]},  {209, PROGRESS_STAT_KEYS[5]},
    {226, PROGRESS_STAT_KEYS[6]},  {238, PROGRESS_STAT_KEYS[7]},  {239, PROGRESS_STAT_KEYS[8]},
    {273, PROGRESS_STAT_KEYS[9]},  {278, PROGRESS_STAT_KEYS[10]}, {286, PROGRESS_STAT_KEYS[11]},
};

// The key file's checker keeps the statistics' order too: a key under
// another game part's prefix means the two went apart.
constexpr bool statKeysMatchTheirParts() {
    for (const ProgressStat& stat : progressStats)
        if (!std::string_view(stat.apiKey).starts_with(prefixFor(stat.statIndex))) return false;
    return true;
}
static_assert(statKeysMatchTheirParts());

}  // namespace vesk
