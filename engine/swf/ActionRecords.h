// Action records of DoAction and DoInitAction as plain values; the interpreter lives in engine/display.
#pragma once
#include "engine/swf/Reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace swf {

enum ActionCode : uint8_t {
    ActionEnd = 0x00, ActionNextFrame = 0x04, ActionPrevFrame = 0x05, ActionPlay = 0x06, ActionStop = 0x07,
    ActionToggleQuality = 0x08, ActionStopSounds = 0x09, ActionAdd = 0x0A, ActionSubtract = 0x0B,
    ActionMultiply = 0x0C, ActionDivide = 0x0D, ActionEquals = 0x0E, ActionLess = 0x0F, ActionAnd = 0x10,
    ActionOr = 0x11, ActionNot = 0x12, ActionStringEquals = 0x13, ActionStringLength = 0x14,
    ActionStringExtract = 0x15, ActionPop = 0x17, ActionToInteger = 0x18, ActionGetVariable = 0x1C,
    ActionSetVariable = 0x1D, ActionSetTarget2 = 0x20, ActionStringAdd = 0x21, ActionGetProperty = 0x22,
    ActionSetProperty = 0x23, ActionCloneSprite = 0x24, ActionRemoveSprite = 0x25, ActionTrace = 0x26,
    ActionStartDrag = 0x27, ActionEndDrag = 0x28, ActionStringLess = 0x29, ActionThrow = 0x2A,
    ActionCastOp = 0x2B, ActionImplementsOp = 0x2C, ActionRandomNumber = 0x30, ActionMBStringLength = 0x31,
    ActionCharToAscii = 0x32, ActionAsciiToChar = 0x33, ActionGetTime = 0x34, ActionMBStringExtract = 0x35,
    ActionMBCharToAscii = 0x36, ActionMBAsciiToChar = 0x37, ActionDelete = 0x3A, ActionDelete2 = 0x3B,
    ActionDefineLocal = 0x3C, ActionCallFunction = 0x3D, ActionReturn = 0x3E, ActionModulo = 0x3F,
    ActionNewObject = 0x40, ActionDefineLocal2 = 0x41, ActionInitArray = 0x42, ActionInitObject = 0x43,
    ActionTypeOf = 0x44, ActionTargetPath = 0x45, ActionEnumerate = 0x46, ActionAdd2 = 0x47, ActionLess2 = 0x48,
    ActionEquals2 = 0x49, ActionToNumber = 0x4A, ActionToString = 0x4B, ActionPushDuplicate = 0x4C,
    ActionStackSwap = 0x4D, ActionGetMember = 0x4E, ActionSetMember = 0x4F, ActionIncrement = 0x50,
    ActionDecrement = 0x51, ActionCallMethod = 0x52, ActionNewMethod = 0x53, ActionInstanceOf = 0x54,
    ActionEnumerate2 = 0x55, ActionBitAnd = 0x60, ActionBitOr = 0x61, ActionBitXor = 0x62,
    ActionBitLShift = 0x63, ActionBitRShift = 0x64, ActionBitURShift = 0x65, ActionStrictEquals = 0x66,
    ActionGreater = 0x67, ActionStringGreater = 0x68, ActionExtends = 0x69, ActionGotoFrame = 0x81,
    ActionGetURL = 0x83, ActionStoreRegister = 0x87, ActionConstantPool = 0x88, ActionWaitForFrame = 0x8A,
    ActionSetTarget = 0x8B, ActionGotoLabel = 0x8C, ActionWaitForFrame2 = 0x8D, ActionDefineFunction2 = 0x8E,
    ActionTry = 0x8F, ActionWith = 0x94, ActionPush = 0x96, ActionJump = 0x99, ActionGetURL2 = 0x9A,
    ActionDefineFunction = 0x9B, ActionIf = 0x9D, ActionCall = 0x9E, ActionGotoFrame2 = 0x9F,
};

struct PushValue {
    enum class Type : uint8_t {
        String = 0, Float = 1, Null = 2, Undefined = 3, Register = 4, Boolean = 5, Double = 6, Integer = 7,
        Constant8 = 8, Constant16 = 9
    };
    Type type = Type::Undefined;
    std::string string;
    double number = 0;   // Float, Double, Integer
    uint16_t index = 0;  // Register, Constant8, Constant16
    bool boolean = false;
    bool operator==(const PushValue&) const = default;
};

struct ActionRecord {
    uint8_t code = 0;
    uint32_t offset = 0;              // of the record in its block
    uint32_t length = 0;              // the whole record, header included
    int32_t frame = 0;                // GotoFrame (0-based, as stored), WaitForFrame
    int32_t skipCount = 0;            // WaitForFrame 1 and 2
    int32_t branchOffset = 0;         // Jump, If: from the end of the record
    uint32_t bodySize = 0;            // DefineFunction 1 and 2, With, Try: inline code after the record
    // Jump and If: the action branched to; DefineFunction, With, Try: the first action after the
    // inline code. The number of actions for the end of the block, -1 for a place inside a record.
    int32_t target = -1;
    uint8_t registerNumber = 0;       // StoreRegister
    bool play = false;                // GotoFrame2
    uint16_t sceneBias = 0;           // GotoFrame2
    std::string text;                 // GotoLabel, SetTarget, GetURL address, function name
    std::string text2;                // GetURL window
    std::vector<std::string> strings; // ConstantPool
    std::vector<PushValue> values;    // Push
    std::vector<uint8_t> data;        // the payload of every other action with one
    // DefineFunction 1 and 2: parameter names in strings; DefineFunction2 also these.
    std::vector<uint8_t> paramRegisters; // 0: the parameter is a variable
    uint8_t registerCount = 0;
    uint16_t functionFlags = 0;
    // Try: flags (1 catch block, 2 finally block, 4 catch into a register), the catch variable in
    // text or the register in registerNumber; where the catch and finally blocks start (indices).
    uint8_t tryFlags = 0;
    uint32_t trySize = 0, catchSize = 0;
    int32_t catchTarget = -1, finallyTarget = -1;
    bool operator==(const ActionRecord&) const = default;
};

struct ActionBlock {
    std::vector<ActionRecord> actions;
    bool damaged = false;             // a record ran past the end of the block; the rest is dropped
};

// One record at the reader's position (the End action is a record of length 1).
ActionRecord ReadActionRecord(Reader& r, int swfVersion);
// Records up to the End action or the end of the data; branch targets resolved.
ActionBlock ReadActionBlock(Reader& r, int swfVersion);

} // namespace swf
