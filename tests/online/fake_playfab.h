// A scripted online service behind the PlayFabApi table: a journal of the
// calls with the request fields that matter, scripted results, and entity
// handles that are addresses of its own objects.
#pragma once

#include "fake_journal.h"

#include <string>
#include <vector>

#include "online/playfab_api.h"

struct FakePlayFab : FakeJournal {
    vesk::PfResult loginStart = 0;   // result of the ...Async call
    vesk::PfResult loginResult = 0;  // result of the ...GetResult call
    vesk::PfResult uninitializeStart = 0;
    bool neverAnswers = false;  // every call stays out: status pending for ever
    int entities = 0;  // entities handed out so far
};

extern FakePlayFab* fakePlayFab;
extern const vesk::PlayFabApi fakePlayFabApi;

vesk::PfEntityHandle fakeEntity(int n);  // n-th entity handed out, from 1
