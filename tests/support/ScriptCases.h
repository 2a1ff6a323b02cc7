// Tables of small frame scripts and the trace each must give, for the script semantics tests.
#pragma once
#include "tests/support/OneFrameMovie.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/ScriptTokens.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace swftest {

struct ScriptCase {
    const char* name;
    int version;
    std::string script; // tokens for ScriptTokens
    const char* trace;  // lines joined by |
};

// What a movie of the given version whose first frame runs script traces.
inline std::string TracedScript(const std::string& script, int version)
{
    swf::Player p(Movie(ScriptTokens(script), version));
    return Traces(p);
}

inline void ExpectTraces(const std::vector<ScriptCase>& cases)
{
    for (const ScriptCase& c : cases)
        EXPECT_EQ(TracedScript(c.script, c.version), c.trace) << c.name;
}

} // namespace swftest
