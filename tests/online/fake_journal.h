// The call journal every scripted fake library keeps: one line per call.
#pragma once

#include <string>
#include <vector>

struct FakeJournal {
    std::vector<std::string> journal;

    // Journal lines that begin with `prefix`.
    std::vector<std::string> calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& line : journal)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
};
