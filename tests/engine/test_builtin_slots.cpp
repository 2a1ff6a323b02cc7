// Built-ins as scripts reach them by number (ASnative) and Math's extremes.
#include "engine/display/Player.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/ScriptTokens.h"

#include <gtest/gtest.h>

#include <string>

using namespace swf;

namespace {

std::string Traced(const std::string& script)
{
    Player p(swftest::Movie(swftest::ScriptTokens(script), 8));
    return swftest::Traces(p);
}

// Every slot of the Object.prototype table is the method of that name, and the one whose name
// differs from later script languages (7) answers for own, enumerable properties only.
TEST(BuiltinSlots, ObjectTableSlotsAreTheMethodsOfTheirNames)
{
    const char* names[] = {"watch", "unwatch", "addProperty", "valueOf", "toString", "hasOwnProperty",
                           "isPrototypeOf", "isPropertyEnumerable"};
    for (int i = 0; i < int(std::size(names)); ++i) {
        const std::string script = std::to_string(i) + " 101 2 'ASnative' callf dup typeof trace "
                                   "'Object' get 'prototype' getm '" + names[i] + "' getm eq trace";
        EXPECT_EQ(Traced(script), "function|true") << names[i];
    }
    EXPECT_EQ(Traced("0 obj put:o 'o' get 'a' 1 setm 'o' get 'f' 7 101 2 'ASnative' callf setm "
                     "'a' 1 'o' get 'f' callm trace 'zz' 1 'o' get 'f' callm trace "
                     "'toString' 1 'o' get 'f' callm trace"),
              "true|false|false");
}

TEST(BuiltinSlots, MathMaxAndMinOfTwoArguments)
{
    struct Case { const char* name; const char* script; const char* trace; };
    const Case cases[] = {
        {"none", "0 'Math' get 'max' callm trace 0 'Math' get 'min' callm trace", "-Infinity|Infinity"},
        // max(2, -7, 3) and min(2, 9, -7): a third argument is not looked at
        {"only the first two", "3 -7 2 3 'Math' get 'max' callm trace -7 9 2 3 'Math' get 'min' callm trace", "2|2"},
        {"a lone argument", "1 1 'Math' get 'max' callm trace 1 1 'Math' get 'min' callm trace", "NaN|NaN"},
        {"strings as numbers", "'10' '9' 2 'Math' get 'max' callm trace '10' '9' 2 'Math' get 'min' callm trace", "10|9"},
        {"not a number wins", "'x' 5 2 'Math' get 'max' callm trace 1 'x' 2 'Math' get 'min' callm trace", "NaN|NaN"},
        {"by number", "4 1 2 2 200 2 'ASnative' callf undef callm trace", "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Traced(c.script), c.trace) << c.name;
}

} // namespace
