// Small pieces of the engine's script and input tests: what a movie traced, handlers set by a
// frame script, and keys typed into a player.
#pragma once
#include "engine/display/Player.h"
#include "tests/support/SwfActions.h"

#include <string>

namespace swftest {

// The trace output of a player, its lines joined with '|'.
inline std::string Traces(const swf::Player& p)
{
    std::string out;
    for (const std::string& line : p.TraceOutput())
        out += (out.empty() ? "" : "|") + line;
    return out;
}

// `target.name = function () { body }`
inline void SetHandler(ActionBuilder& a, const std::string& target, const std::string& name, const Bytes& body)
{
    a.PushString(target).Op(aGetVariable).PushString(name).Function("", {}, body).Op(0x4F);
}

// Each character pressed and let go; letters as the key of their capital.
inline void Type(swf::Player& p, const std::string& keys)
{
    for (char c : keys) {
        const int code = c >= 'a' && c <= 'z' ? c - 32 : c;
        p.KeyDown(code, c);
        p.KeyUp(code, c);
    }
}

} // namespace swftest
