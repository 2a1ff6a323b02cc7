// Script semantics the self-checking movies of the corpus showed wrong, each rule pinned by the
// trace of a small movie's frame script.
#include "tests/support/ScriptCases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Case = swftest::ScriptCase;
const auto RunCases = swftest::ExpectTraces;

// b: a plain object made a broadcaster.
const std::string kBroadcaster = "0 obj put:b 'b' get 1 'AsBroadcaster' get 'initialize' callm pop ";

// b's _listeners replaced by a plain object holding 5, whose push and splice mark that they ran.
const std::string kOwnList = kBroadcaster +
                             "0 obj put:l 'l' get 'length' 1 setm 'l' get '0' 5 setm "
                             "'l' get 'push' fn{ 'this' get 'pushed' true setm } setm "
                             "'l' get 'splice' fn{ 'this' get 'spliced' true setm } setm "
                             "'b' get '_listeners' 'l' get setm ";

// s: a new XMLSocket.
const std::string kSocket = "0 'XMLSocket' new put:s ";

} // namespace

TEST(Semantics7, BroadcasterListeners)
{
    RunCases({
        // removeListener compares as == does: a Number object holding 5 is the listener 5
        {"RemovedByLooseEquality", 6,
         kBroadcaster + "5 1 'Number' new 1 'b' get 'addListener' callm pop "
                        "5 1 'b' get 'removeListener' callm trace 'b' get '_listeners' getm 'length' getm trace",
         "true|0"},
        {"NothingEqualStays", 6,
         kBroadcaster + "5 1 'Number' new 1 'b' get 'addListener' callm pop "
                        "6 1 'b' get 'removeListener' callm trace 'b' get '_listeners' getm 'length' getm trace",
         "false|1"},
        // the list is changed through its own methods, whatever object the movie put there
        {"AddThroughTheListsPushAndSplice", 6,
         kOwnList + "5 1 'b' get 'addListener' callm trace 'l' get 'spliced' getm trace 'l' get 'pushed' getm trace",
         "true|true|true"},
        // ...and read through its length and indices
        {"BroadcastToAListThatIsNoArray", 6,
         kBroadcaster + "0 obj put:h 'h' get 'hear' fn{ 'heard' trace } setm "
                        "0 obj put:l 'l' get 'length' 1 setm 'l' get '0' 'h' get setm 'b' get '_listeners' 'l' get setm "
                        "'hear' 1 'b' get 'broadcastMessage' callm trace",
         "heard|true"},
        {"BroadcastWithNoListeners", 6, kBroadcaster + "'hear' 1 'b' get 'broadcastMessage' callm typeof trace", "undefined"},
    });
}

TEST(Semantics7, AccessibilityWithoutAScreenReader)
{
    RunCases({
        {"AnObjectNotAClass", 7,
         "'Accessibility' get typeof trace 0 'Accessibility' new typeof trace "
         "'Accessibility' get '__proto__' getm 'Object' get 'prototype' getm eq trace",
         "object|undefined|true"},
        {"Methods", 7,
         "'isActive' 1 'Accessibility' get 'hasOwnProperty' callm trace "
         "0 'Accessibility' get 'isActive' callm trace 0 'Accessibility' get 'updateProperties' callm typeof trace "
         "0 'Accessibility' get 'sendEvent' callm typeof trace",
         "true|false|undefined|undefined"},
    });
}

TEST(Semantics7, XmlSocketWithoutConnections)
{
    RunCases({
        {"AClassWithItsMethodsOnThePrototype", 5,
         kSocket + "'XMLSocket' get typeof trace 's' get typeof trace "
                   "'connect' 1 'XMLSocket' get 'prototype' getm 'hasOwnProperty' callm trace "
                   "'onData' 1 'XMLSocket' get 'prototype' getm 'hasOwnProperty' callm trace "
                   "'connect' 1 's' get 'hasOwnProperty' callm trace",
         "function|object|true|true|false"},
        // no connection is ever made: connect fails at once and onConnect never comes
        {"ConnectFails", 5,
         kSocket + "'s' get 'onConnect' fn{ 'connected' trace } setm "
                   "1024 'localhost' 2 's' get 'connect' callm trace 0 's' get 'close' callm typeof trace",
         "false|undefined"},
        // a message reaches onXML (as its text while the movie has no XML class)
        {"OnDataHandsTheMessageToOnXml", 5,
         kSocket + "'s' get 'onXML' fn{ 'arguments' get '0' getm trace } setm 'hello' 1 's' get 'onData' callm pop",
         "hello"},
    });
}
