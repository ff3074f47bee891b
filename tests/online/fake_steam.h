// A scripted Steamworks library behind the SteamApi table: a store of
// achievements and statistics, a journal of the calls that change or read it,
// and callbacks delivered only inside SteamAPI_RunCallbacks.
#pragma once

#include "fake_journal.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/steam_api.h"

struct FakeSteam : FakeJournal {
    int32_t initResult = 0;
    bool loggedOn = true;
    uint64_t steamId = 76561198000000001ull;
    uint32_t appId = 0x7B123456;
    std::set<std::string> missingInterfaces;  // version names answered with null
    std::map<std::string, bool> achievements;
    std::map<std::string, int32_t> storeStats;
    std::set<std::string> failingReads;
    bool storeSucceeds = true;
    const char* language = "german";
    uint32_t webTicket = 7;  // handle GetAuthTicketForWebApi answers

    std::vector<vesk::SteamCallback*> registered;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> queued;

    template <typename T>
    void queue(int32_t id, const T& data) {
        const auto* p = reinterpret_cast<const uint8_t*>(&data);
        queued.emplace_back(id, std::vector<uint8_t>(p, p + sizeof data));
    }
};

extern FakeSteam* fakeSteam;
extern const vesk::SteamApi fakeSteamApi;
