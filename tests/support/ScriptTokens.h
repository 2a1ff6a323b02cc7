// Frame scripts for fixtures written as a line of tokens, so a table of cases stays readable:
//
//   swftest::ScriptTokens("'a' 1 add trace")   // DoAction tracing "a1"
//
// Tokens are separated by spaces: 'text' (push; no spaces inside), numbers (with a '.' or an 'e'
// pushed as a double), true false null undef, put:NAME (the value on the stack into a variable),
// fn:NAME (an empty function of that name), fn{ ... } (an anonymous function running the tokens
// up to the next " }", pushed), with{ ... } (the object on the stack in scope for the tokens up to
// the next " }") and the operations named in ScriptTokens.cpp. An unknown token
// throws std::invalid_argument.
#pragma once
#include "tests/support/SwfActions.h"

#include <string>

namespace swftest {

void AssembleTokens(ActionBuilder& a, const std::string& script);

// The tokens as a DoAction tag.
Bytes ScriptTokens(const std::string& script);

} // namespace swftest
