/*
 * Reads DefineButton and DefineButton2 bodies into a ButtonCharacter and turns its records into
 * the state timelines the display list plays. ReadButton reads records up to a zero flags byte and
 * calls BuildUpState before it reads any actions, so a failure in the action data still leaves the
 * state timelines built. BuildState places each record flagged for a state as a version-2
 * PlaceObject in a single frame, folding in the button-wide colour transform.
 */
#include "engine/swf/ButtonRecords.h"

#include "engine/swf/RecordReader.h"

namespace swf {

std::shared_ptr<ButtonCharacter> ReadButton(int code, uint16_t id, Reader& r, int swfVersion)
{
    auto button = std::make_shared<ButtonCharacter>(id, code);
    // Tag code 34 is read as DefineButton2; every other code is read as version 1.
    button->buttonVersion = code == 34 ? 2 : 1;
    size_t actionOffset = 0;
    if (button->buttonVersion == 2) {
        button->trackAsMenu = r.U8() & 0x01;
        // The action offset counts from the start of its own field, so the position is taken
        // before reading it; zero means no actions. E.g. a value of 40 read at position 3 puts the
        // actions at 43.
        const size_t at = r.Position();
        actionOffset = r.U16();
        if (actionOffset)
            actionOffset += at;
    }
    for (;;) {
        const uint8_t flags = r.U8();
        if (flags == 0)
            break;
        ButtonRecord rec;
        rec.hitTest = flags & 0x08;
        rec.down = flags & 0x04;
        rec.over = flags & 0x02;
        rec.up = flags & 0x01;
        rec.characterId = r.U16();
        rec.depth = r.U16();
        rec.matrix = ReadMatrix(r);
        if (button->buttonVersion == 2) {
            // DefineButton2 records carry a colour transform with alpha, and flag bits 0x10 and
            // 0x20 add a filter list and a blend mode.
            rec.colorTransform = ReadColorTransform(r, true);
            if (flags & 0x10)
                rec.filters = ReadFilterList(r);
            if (flags & 0x20)
                rec.blendMode = r.U8();
        }
        button->records.push_back(std::move(rec));
    }
    BuildUpState(*button);
    // Damaged actions cost the button its actions, never its pictures.
    try {
        if (button->buttonVersion == 1) {
            ButtonCharacter::CondAction a;
            a.conditions = CondOverDownToOverUp;
            a.actions = std::make_shared<const ActionBlock>(ReadActionBlock(r, swfVersion));
            button->actions.push_back(std::move(a));
        } else if (actionOffset >= r.Position() && actionOffset < r.Size()) {
            r.Skip(actionOffset - r.Position());
            // Each condition record begins with its size, counted from that size field; size zero
            // marks the last record, whose actions run to the tag's end. At most 4096 records are
            // read.
            for (int guard = 0; guard < 4096 && !r.AtEnd(); ++guard) {
                const size_t start = r.Position();
                const uint16_t size = r.U16();
                const uint8_t a = r.U8(), b = r.U8();
                ButtonCharacter::CondAction c;
                // The first byte holds conditions 0x01 to 0x80; bit 0 of the second byte is 0x100,
                // and its upper seven bits are the key code.
                c.conditions = uint16_t(a | (b & 1) << 8);
                c.keyCode = b >> 1;
                // A size reaching past the tag is clamped to the tag's end: start 50 and size 100
                // in a 120-byte tag end at 120.
                const size_t end = size ? std::min(r.Size(), start + size) : r.Size();
                Reader body = r.Sub(end - r.Position());
                c.actions = std::make_shared<const ActionBlock>(ReadActionBlock(body, swfVersion));
                button->actions.push_back(std::move(c));
                if (size == 0)
                    break;
            }
        }
    } catch (const DecodeError&) {
    }
    return button;
}

namespace {

// Replaces the timeline with one frame holding the records whose flag, chosen by the member
// pointer, is set.
void BuildState(ButtonCharacter& button, Timeline& timeline, bool ButtonRecord::*state)
{
    Frame frame;
    for (const ButtonRecord& rec : button.records) {
        if (!(rec.*state))
            continue;
        PlaceObject p;
        p.version = 2;
        p.depth = rec.depth;
        p.characterId = rec.characterId;
        p.matrix = rec.matrix;
        ColorTransform cx = rec.colorTransform;
        // The DefineButtonCxform transform is combined with the record's own, and an identity
        // result is left off the tag.
        if (button.buttonCxform)
            cx = button.buttonCxform->Concat(cx);
        if (!cx.IsIdentity())
            p.colorTransform = cx;
        if (rec.blendMode)
            p.blendMode = rec.blendMode;
        if (!rec.filters.empty()) {
            p.hasFilters = true;
            p.filters = rec.filters;
        }
        frame.tags.push_back(std::move(p));
    }
    timeline.frames.clear();
    timeline.frames.push_back(std::move(frame));
    timeline.headerFrameCount = 1;
}

} // namespace

void BuildUpState(ButtonCharacter& button)
{
    BuildState(button, button.upState, &ButtonRecord::up);
    BuildState(button, button.overState, &ButtonRecord::over);
    BuildState(button, button.downState, &ButtonRecord::down);
}

const Timeline* PlayedTimeline(const Character& c)
{
    // Only sprites and buttons play a timeline; a button plays its up state.
    if (c.kind == Character::Kind::Sprite)
        return &static_cast<const SpriteCharacter&>(c).timeline;
    if (c.kind == Character::Kind::Button)
        return &static_cast<const ButtonCharacter&>(c).upState;
    return nullptr;
}

} // namespace swf
