// Action records for fixtures: a small assembler with named branch targets.
//
//   swftest::ActionBuilder a;
//   a.Label("top").PushInt(1).Op(0x17).Jump("top");   // an endless loop
//   w.Tag(12, a.Finish());                             // DoAction
#pragma once
#include "tests/support/SwfWriter.h"

#include <map>
#include <string>
#include <vector>

namespace swftest {

class ActionBuilder {
public:
    ActionBuilder& Op(uint8_t code);                       // an action without payload
    ActionBuilder& Op(uint8_t code, const Bytes& payload); // code >= 0x80: length written
    ActionBuilder& PushString(const std::string& s);
    ActionBuilder& PushDouble(double d);
    ActionBuilder& PushFloat(float f);
    ActionBuilder& PushInt(int32_t v);
    ActionBuilder& PushBool(bool b);
    ActionBuilder& PushNull();
    ActionBuilder& PushUndefined();
    ActionBuilder& PushRegister(uint8_t n);
    ActionBuilder& PushConstant(uint16_t index);           // 8-bit form below 256
    ActionBuilder& ConstantPool(const std::vector<std::string>& strings);
    ActionBuilder& StoreRegister(uint8_t n);
    ActionBuilder& GotoFrame(uint16_t frame0);             // 0-based, as stored
    ActionBuilder& GotoLabel(const std::string& label);
    ActionBuilder& GotoFrame2(bool play);
    ActionBuilder& SetTarget(const std::string& path);
    ActionBuilder& Label(const std::string& name);         // a branch target here
    ActionBuilder& Jump(const std::string& label);
    ActionBuilder& If(const std::string& label);
    ActionBuilder& Raw(const Bytes& bytes);                // records written elsewhere
    // DefineFunction and DefineFunction2 with their bodies (Body() of another builder)
    ActionBuilder& Function(const std::string& name, const std::vector<std::string>& params, const Bytes& body);
    ActionBuilder& Function2(const std::string& name, const std::vector<std::pair<uint8_t, std::string>>& params,
                             uint8_t registers, uint16_t flags, const Bytes& body);
    ActionBuilder& With(const Bytes& body);
    // Try with a catch into a variable (catchName) or a register (catchName empty, catchRegister)
    ActionBuilder& Try(const Bytes& tryBody, const Bytes* catchBody, const Bytes* finallyBody,
                       const std::string& catchName, uint8_t catchRegister = 0);
    Bytes Finish();                                        // End action added, branches patched
    Bytes Body();                                          // branches patched, no End: a nested block
    Bytes Raw() const { return FBytes; }                   // as written so far, no End

private:
    ActionBuilder& Branch(uint8_t code, const std::string& label);
    Bytes FBytes;
    std::map<std::string, size_t> FLabels;
    std::vector<std::pair<size_t, std::string>> FBranches; // offset of the s16, label
};

// Action codes the fixtures use.
enum ActionOp : uint8_t {
    aNextFrame = 0x04, aPrevFrame = 0x05, aPlay = 0x06, aStop = 0x07, aAdd = 0x0A, aSubtract = 0x0B,
    aMultiply = 0x0C, aDivide = 0x0D, aEquals = 0x0E, aLess = 0x0F, aAnd = 0x10, aOr = 0x11, aNot = 0x12,
    aPop = 0x17, aGetVariable = 0x1C, aSetVariable = 0x1D, aSetTarget2 = 0x20, aStringAdd = 0x21,
    aGetProperty = 0x22, aTrace = 0x26, aCallFunction = 0x3D, aModulo = 0x3F, aAdd2 = 0x47, aLess2 = 0x48,
    aEquals2 = 0x49, aPushDuplicate = 0x4C, aStackSwap = 0x4D, aGetMember = 0x4E, aIncrement = 0x50,
    aCallMethod = 0x52, aBitAnd = 0x60, aBitLShift = 0x63, aBitURShift = 0x65, aStrictEquals = 0x66,
    aGreater = 0x67, aDefineFunction = 0x9B
};

} // namespace swftest
