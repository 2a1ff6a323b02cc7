/*
 * Assembles a line of space-separated tokens into action records, each token becoming one push,
 * one operation or a short run of records. fn{ and with{ read their block recursively into a
 * builder of their own and embed its Body. ScriptTokens wraps the result in a DoAction tag.
 */
#include "tests/support/ScriptTokens.h"

#include "tests/support/SwfRecords.h"

#include <cctype>
#include <map>
#include <stdexcept>

namespace swftest {

namespace {

// Token names of the plain operations; a token matching none of the other forms is looked up here.
const std::map<std::string, uint8_t> kOps = {
    {"get", 0x1C},   {"set", 0x1D},   {"getm", 0x4E},       {"setm", 0x4F},  {"callm", 0x52},
    {"callf", 0x3D}, {"new", 0x40},   {"newm", 0x53},       {"trace", 0x26}, {"pop", 0x17},
    {"typeof", 0x44}, {"add", 0x47},  {"eq", 0x49},         {"dup", 0x4C},   {"obj", 0x43},
    {"arr", 0x42},   {"not", 0x12},   {"instanceof", 0x54}, {"tonum", 0x4A}, {"tostr", 0x4B},
    {"toint", 0x18}, {"del", 0x3A},   {"del2", 0x3B},       {"sub", 0x0B},   {"mul", 0x0C},
    {"div", 0x0D},   {"ret", 0x3E},
};

} // namespace

// The tokens from i up to the next " }" as a nested block; i moves past the brace.
static Bytes Block(const std::string& script, size_t& i, const std::string& opener)
{
    // The first " }" after i closes the block, whatever opener comes before it.
    const size_t close = script.find(" }", i);
    if (close == std::string::npos)
        throw std::invalid_argument(opener + " without its }");
    ActionBuilder inner;
    AssembleTokens(inner, script.substr(i, close - i));
    i = close + 2;
    return inner.Body();
}

void AssembleTokens(ActionBuilder& a, const std::string& script)
{
    size_t i = 0;
    while (i < script.size()) {
        if (script[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = script.find(' ', i);
        if (end == std::string::npos)
            end = script.size();
        const std::string t = script.substr(i, end - i);
        i = end;
        // Quotes are stripped by dropping the first and last character; a space can't appear
        // inside, since tokens split on spaces.
        if (t[0] == '\'') {
            a.PushString(t.substr(1, t.size() - 2));
        } else if (isdigit(static_cast<unsigned char>(t[0])) || (t[0] == '-' && t.size() > 1)) {
            const double d = std::stod(t);
            // Without '.' or 'e' the value is pushed as an int: "-3" gives PushInt(-3), while
            // "2e1" gives PushDouble(20).
            if (t.find_first_of(".e") == std::string::npos)
                a.PushInt(int32_t(d));
            else
                a.PushDouble(d);
        } else if (t == "true" || t == "false") {
            a.PushBool(t == "true");
        } else if (t.rfind("put:", 0) == 0) {
            // The swap puts the name under the value, the order SetVariable pops them in.
            a.PushString(t.substr(4)).Op(0x4D).Op(0x1D);
        } else if (t == "with{") {
            a.With(Block(script, i, t));
        } else if (t == "fn{") {
            a.Function("", {}, Block(script, i, t));
        } else if (t.rfind("fn:", 0) == 0) {
            a.Function(t.substr(3), {}, ActionBuilder().Body());
        } else if (t == "null") {
            a.PushNull();
        } else if (t == "undef") {
            a.PushUndefined();
        } else if (auto it = kOps.find(t); it != kOps.end()) {
            a.Op(it->second);
        } else {
            throw std::invalid_argument("unknown token " + t);
        }
    }
}

Bytes ScriptTokens(const std::string& script)
{
    ActionBuilder a;
    AssembleTokens(a, script);
    return Tag(12, a.Finish());
}

} // namespace swftest
