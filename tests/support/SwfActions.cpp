/*
 * Assembles action records into a byte buffer, each call appending one record. A branch leaves a
 * zero offset and remembers where that offset lies, and Finish resolves each branch against the
 * positions recorded by Label. Nested blocks (functions, with, try) are built in a builder of
 * their own, taken with Body and written after the record that announces their size.
 */
#include "tests/support/SwfActions.h"

#include <cstring>
#include <stdexcept>

namespace swftest {

ActionBuilder& ActionBuilder::Op(uint8_t code)
{
    FBytes.push_back(code);
    return *this;
}

// A record with payload: the code, the payload length as 16 bits, then the payload; a payload over
// 65535 bytes loses the high bits of its length.
ActionBuilder& ActionBuilder::Op(uint8_t code, const Bytes& payload)
{
    FBytes.push_back(code);
    PutU16(FBytes, static_cast<uint16_t>(payload.size()));
    PutBytes(FBytes, payload);
    return *this;
}

namespace {
Bytes Str(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
} // namespace

// Each Push record holds a type byte before its value; here 0, followed by a zero-ended string.
ActionBuilder& ActionBuilder::PushString(const std::string& s)
{
    Bytes p{0};
    PutBytes(p, Str(s));
    return Op(0x96, p);
}

ActionBuilder& ActionBuilder::PushDouble(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    Bytes p{6};
    PutU32(p, static_cast<uint32_t>(bits >> 32)); // high half first
    PutU32(p, static_cast<uint32_t>(bits));
    return Op(0x96, p);
}

ActionBuilder& ActionBuilder::PushFloat(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Bytes p{1};
    PutU32(p, bits);
    return Op(0x96, p);
}

ActionBuilder& ActionBuilder::PushInt(int32_t v)
{
    Bytes p{7};
    PutU32(p, static_cast<uint32_t>(v));
    return Op(0x96, p);
}

ActionBuilder& ActionBuilder::PushBool(bool b) { return Op(0x96, Bytes{5, uint8_t(b ? 1 : 0)}); }
ActionBuilder& ActionBuilder::PushNull() { return Op(0x96, Bytes{2}); }
ActionBuilder& ActionBuilder::PushUndefined() { return Op(0x96, Bytes{3}); }
ActionBuilder& ActionBuilder::PushRegister(uint8_t n) { return Op(0x96, Bytes{4, n}); }

ActionBuilder& ActionBuilder::PushConstant(uint16_t index)
{
    // Index 300, say, doesn't fit a byte and takes type 9 with a 16-bit index.
    if (index < 256)
        return Op(0x96, Bytes{8, uint8_t(index)});
    Bytes p{9};
    PutU16(p, index);
    return Op(0x96, p);
}

ActionBuilder& ActionBuilder::ConstantPool(const std::vector<std::string>& strings)
{
    Bytes p;
    PutU16(p, static_cast<uint16_t>(strings.size()));
    for (const auto& s : strings)
        PutBytes(p, Str(s));
    return Op(0x88, p);
}

ActionBuilder& ActionBuilder::StoreRegister(uint8_t n) { return Op(0x87, Bytes{n}); }

ActionBuilder& ActionBuilder::GotoFrame(uint16_t frame0)
{
    Bytes p;
    PutU16(p, frame0);
    return Op(0x81, p);
}

ActionBuilder& ActionBuilder::GotoLabel(const std::string& label) { return Op(0x8C, Str(label)); }
ActionBuilder& ActionBuilder::GotoFrame2(bool play) { return Op(0x9F, Bytes{uint8_t(play ? 1 : 0)}); }
ActionBuilder& ActionBuilder::SetTarget(const std::string& path) { return Op(0x8B, Str(path)); }

ActionBuilder& ActionBuilder::Label(const std::string& name)
{
    // A label is the byte offset of the next record; a name used twice keeps its last position.
    FLabels[name] = FBytes.size();
    return *this;
}

ActionBuilder& ActionBuilder::Branch(uint8_t code, const std::string& label)
{
    // A zero placeholder for the signed offset; it sits in the last two bytes just written.
    Op(code, Bytes{0, 0});
    FBranches.emplace_back(FBytes.size() - 2, label);
    return *this;
}

ActionBuilder& ActionBuilder::Jump(const std::string& label) { return Branch(0x99, label); }
ActionBuilder& ActionBuilder::If(const std::string& label) { return Branch(0x9D, label); }

Bytes ActionBuilder::Finish()
{
    // Patching a copy leaves FBytes unchanged, so Finish or Body can be called again after more
    // records.
    Bytes out = FBytes;
    for (const auto& [at, label] : FBranches) {
        auto it = FLabels.find(label);
        // Branches resolve only against this builder's own labels; a missing one throws.
        if (it == FLabels.end())
            throw std::runtime_error("no label " + label);
        // For the header's loop: top is at 0, PushInt takes 8 bytes and Pop 1, so Jump's offset
        // bytes sit at 12. The offset is 0 - 14 = -14, written 0xF2 0xFF.
        const long offset = long(it->second) - long(at + 2); // from the end of the branch record
        out[at] = uint8_t(offset & 0xFF);
        out[at + 1] = uint8_t((offset >> 8) & 0xFF);
    }
    out.push_back(0);
    return out;
}

ActionBuilder& ActionBuilder::Raw(const Bytes& bytes)
{
    PutBytes(FBytes, bytes);
    return *this;
}

ActionBuilder& ActionBuilder::Function(const std::string& name, const std::vector<std::string>& params, const Bytes& body)
{
    Bytes p = Str(name);
    PutU16(p, static_cast<uint16_t>(params.size()));
    for (const std::string& n : params)
        PutBytes(p, Str(n));
    // The size counts only the body, which follows the record instead of sitting in its payload;
    // branch offsets inside it are relative and stay valid there.
    PutU16(p, static_cast<uint16_t>(body.size()));
    Op(0x9B, p);
    return Raw(body);
}

ActionBuilder& ActionBuilder::Function2(const std::string& name, const std::vector<std::pair<uint8_t, std::string>>& params,
                                        uint8_t registers, uint16_t flags, const Bytes& body)
{
    Bytes p = Str(name);
    PutU16(p, static_cast<uint16_t>(params.size()));
    p.push_back(registers);
    PutU16(p, flags);
    for (const auto& [reg, n] : params) {
        p.push_back(reg);
        PutBytes(p, Str(n));
    }
    PutU16(p, static_cast<uint16_t>(body.size()));
    Op(0x8E, p);
    return Raw(body);
}

ActionBuilder& ActionBuilder::With(const Bytes& body)
{
    Bytes p;
    PutU16(p, static_cast<uint16_t>(body.size()));
    Op(0x94, p);
    return Raw(body);
}

ActionBuilder& ActionBuilder::Try(const Bytes& tryBody, const Bytes* catchBody, const Bytes* finallyBody,
                                  const std::string& catchName, uint8_t catchRegister)
{
    const bool inRegister = catchName.empty();
    // Flag 1 marks a catch block, 2 a finally block and 4 a catch into a register, chosen when
    // catchName is empty.
    Bytes p{static_cast<uint8_t>((catchBody ? 1 : 0) | (finallyBody ? 2 : 0) | (inRegister ? 4 : 0))};
    PutU16(p, static_cast<uint16_t>(tryBody.size()));
    PutU16(p, static_cast<uint16_t>(catchBody ? catchBody->size() : 0));
    PutU16(p, static_cast<uint16_t>(finallyBody ? finallyBody->size() : 0));
    if (inRegister)
        p.push_back(catchRegister);
    else
        PutBytes(p, Str(catchName));
    Op(0x8F, p);
    // The three bodies follow the record back to back, in the order their sizes were written.
    Raw(tryBody);
    if (catchBody)
        Raw(*catchBody);
    if (finallyBody)
        Raw(*finallyBody);
    return *this;
}

Bytes ActionBuilder::Body()
{
    Bytes b = Finish();
    b.pop_back(); // the End action
    return b;
}

} // namespace swftest
