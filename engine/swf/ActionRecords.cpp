/*
 * Decodes the action bytes of a DoAction or DoInitAction body into ActionRecord values and then
 * resolves their branch targets. ReadActionBlock calls ReadActionRecord in a loop. Each record
 * reads a one-byte code and, for codes 0x80 and above, a 16-bit length and a sub-reader over that
 * payload, which ReadPayload or a raw copy consumes. After reading, each offset is made relative
 * to the block start, and byte distances of jumps, inline bodies and try sections become record
 * indices found by binary search. A DecodeError in any record stops reading and marks the block
 * damaged, keeping the records already read.
 */
#include "engine/swf/ActionRecords.h"

#include "engine/swf/Movie.h"

#include <algorithm>
#include <cstring>

namespace swf {

namespace {

// The halves are joined, not read as one 64-bit value: high 0x3FF00000 and low 0 give bits
// 0x3FF0000000000000, which memcpy reinterprets as the double 1.0.
double ReadPushDouble(Reader& r)
{
    // The two 32-bit halves are stored high half first, each little-endian.
    uint64_t high = r.U32();
    uint64_t low = r.U32();
    uint64_t bits = high << 32 | low;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Reads values until the payload sub-reader is exhausted, so one Push record may carry any number
// of values, including none.
std::vector<PushValue> ReadPushValues(Reader& r)
{
    std::vector<PushValue> values;
    while (!r.AtEnd()) {
        PushValue v;
        uint8_t type = r.U8();
        // Only 0 to 9 name an enumerator, so after this check the switch covers every case; a
        // larger type ends the whole block through DecodeError.
        if (type > 9)
            throw DecodeError("push value of unknown type " + std::to_string(type));
        v.type = static_cast<PushValue::Type>(type);
        switch (v.type) {
        case PushValue::Type::String: v.string = r.String(); break;
        case PushValue::Type::Float: v.number = r.Float(); break;
        case PushValue::Type::Null: case PushValue::Type::Undefined: break;
        case PushValue::Type::Register: v.index = r.U8(); break;
        case PushValue::Type::Boolean: v.boolean = r.U8() != 0; break;
        case PushValue::Type::Double: v.number = ReadPushDouble(r); break;
        // Integers are kept in the same double field as Float and Double, so the interpreter reads
        // one number field for all three.
        case PushValue::Type::Integer: v.number = r.S32(); break;
        case PushValue::Type::Constant8: v.index = r.U8(); break;
        case PushValue::Type::Constant16: v.index = r.U16(); break;
        }
        values.push_back(std::move(v));
    }
    return values;
}

void ReadPayload(ActionRecord& a, Reader& body, int swfVersion)
{
    switch (a.code) {
    case ActionGotoFrame: a.frame = body.U16(); break;
    case ActionGetURL: a.text = body.String(); a.text2 = body.String(); break;
    case ActionStoreRegister: a.registerNumber = body.U8(); break;
    case ActionConstantPool: {
        unsigned n = body.U16();
        // The reservation is capped by the bytes left, so a large count in a short payload cannot
        // reserve more entries than there are payload bytes.
        a.strings.reserve(std::min<size_t>(n, body.Remaining()));
        for (unsigned i = 0; i < n; ++i)
            a.strings.push_back(body.String());
        break;
    }
    case ActionWaitForFrame: a.frame = body.U16(); a.skipCount = body.U8(); break;
    case ActionSetTarget: case ActionGotoLabel: a.text = body.String(); break;
    case ActionWaitForFrame2: a.skipCount = body.U8(); break;
    case ActionPush: a.values = ReadPushValues(body); break;
    case ActionJump: case ActionIf: a.branchOffset = body.S16(); break;
    case ActionGotoFrame2: {
        uint8_t flags = body.U8();
        a.play = flags & 0x01;
        if (flags & 0x02)
            a.sceneBias = body.U16();
        break;
    }
    case ActionDefineFunction: {
        a.text = body.String();
        unsigned n = body.U16();
        for (unsigned i = 0; i < n; ++i) {
            a.strings.push_back(body.String());
            // DefineFunction has no register slots; pushing 0 keeps paramRegisters as long as
            // strings, with 0 meaning a plain variable parameter.
            a.paramRegisters.push_back(0);
        }
        a.bodySize = body.U16();
        break;
    }
    case ActionDefineFunction2: {
        a.text = body.String();
        unsigned n = body.U16();
        a.registerCount = body.U8();
        a.functionFlags = body.U16();
        for (unsigned i = 0; i < n; ++i) {
            a.paramRegisters.push_back(body.U8());
            a.strings.push_back(body.String());
        }
        a.bodySize = body.U16();
        break;
    }
    case ActionWith: a.bodySize = body.U16(); break;
    case ActionTry: {
        a.tryFlags = body.U8();
        // The three sizes come before the catch name or register, in the order try, catch,
        // finally.
        uint32_t trySize = body.U16(), catchSize = body.U16(), finallySize = body.U16();
        a.trySize = trySize;
        a.catchSize = catchSize;
        if (a.tryFlags & 4)
            a.registerNumber = body.U8();
        else
            a.text = body.String();
        // bodySize covers all three blocks, so target lands after the finally block; sizes 10, 4
        // and 6 give 20.
        a.bodySize = trySize + catchSize + finallySize;
        break;
    }
    default:
        break;
    }
    (void)swfVersion;
}

} // namespace

// The offset stored here is the reader's absolute position; ReadActionBlock subtracts the block
// start afterwards.
ActionRecord ReadActionRecord(Reader& r, int swfVersion)
{
    ActionRecord a;
    a.offset = static_cast<uint32_t>(r.Position());
    a.code = r.U8();
    a.length = 1;
    // Codes below 0x80 have no length field, so they stay one byte long with no payload.
    if (a.code < 0x80)
        return a;
    uint16_t length = r.U16();
    a.length = 3u + length;
    // Payload fields are read through this bounded sub-reader rather than through r.
    Reader body = r.Sub(length);
    switch (a.code) {
    case ActionGotoFrame: case ActionGetURL: case ActionStoreRegister: case ActionConstantPool:
    case ActionWaitForFrame: case ActionSetTarget: case ActionGotoLabel: case ActionWaitForFrame2:
    case ActionDefineFunction2: case ActionTry: case ActionWith: case ActionPush: case ActionJump:
    case ActionDefineFunction: case ActionIf: case ActionGotoFrame2:
        ReadPayload(a, body, swfVersion);
        break;
    default:
        // Codes without a decoded payload keep their bytes unparsed in data.
        a.data.assign(body.Current(), body.Current() + body.Remaining());
        break;
    }
    return a;
}

ActionBlock ReadActionBlock(Reader& r, int swfVersion)
{
    ActionBlock block;
    const size_t start = r.Position();
    try {
        while (!r.AtEnd()) {
            ActionRecord a = ReadActionRecord(r, swfVersion);
            a.offset -= static_cast<uint32_t>(start);
            // The End record is not stored, and nothing after it is read.
            if (a.code == ActionEnd)
                break;
            block.actions.push_back(std::move(a));
        }
    } catch (const DecodeError&) {
        // The records read before the error are kept, and branch resolution below still runs on
        // them.
        block.damaged = true;
    }
    // Branches name byte offsets; the interpreter works with record indices.
    auto indexAt = [&](int64_t offset) -> int32_t {
        // A negative offset points before the block, so it has no index.
        if (offset < 0)
            return -1;
        // Binary search is valid because records are read in order, so their offsets rise
        // strictly.
        auto it = std::lower_bound(block.actions.begin(), block.actions.end(), offset,
                                   [](const ActionRecord& a, int64_t o) { return int64_t(a.offset) < o; });
        if (it == block.actions.end()) {
            const int64_t end = block.actions.empty() ? 0 : int64_t(block.actions.back().offset) + block.actions.back().length;
            // An offset at or past the end of the last record maps to actions.size(); with the
            // last record at 10 and length 3, offset 13 gives the action count.
            return offset >= end ? static_cast<int32_t>(block.actions.size()) : -1;
        }
        // An offset that lands inside a record rather than at its start yields -1.
        return int64_t(it->offset) == offset ? static_cast<int32_t>(it - block.actions.begin()) : -1;
    };
    for (ActionRecord& a : block.actions) {
        // Branch distances count from the end of the record: a Jump at 4 with length 5 and
        // branchOffset -9 points to byte 0, index 0.
        const int64_t next = int64_t(a.offset) + a.length;
        if (a.code == ActionJump || a.code == ActionIf)
            a.target = indexAt(next + a.branchOffset);
        else if (a.code == ActionDefineFunction || a.code == ActionDefineFunction2 || a.code == ActionWith ||
                 a.code == ActionTry)
            a.target = indexAt(next + a.bodySize);
        if (a.code == ActionTry) {
            // Catch code starts after the try block, and finally code after both the try and catch
            // blocks.
            a.catchTarget = indexAt(next + a.trySize);
            a.finallyTarget = indexAt(next + a.trySize + a.catchSize);
        }
    }
    return block;
}

} // namespace swf
