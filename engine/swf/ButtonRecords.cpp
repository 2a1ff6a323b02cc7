#include "engine/swf/ButtonRecords.h"

#include "engine/swf/RecordReader.h"

namespace swf {

std::shared_ptr<ButtonCharacter> ReadButton(int code, uint16_t id, Reader& r)
{
    auto button = std::make_shared<ButtonCharacter>(id, code);
    button->buttonVersion = code == 34 ? 2 : 1;
    if (button->buttonVersion == 2) {
        button->trackAsMenu = r.U8() & 0x01;
        r.U16(); // offset of the condition actions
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
            rec.colorTransform = ReadColorTransform(r, true);
            if (flags & 0x10)
                rec.filters = ReadFilterList(r);
            if (flags & 0x20)
                rec.blendMode = r.U8();
        }
        button->records.push_back(std::move(rec));
    }
    BuildUpState(*button);
    return button;
}

void BuildUpState(ButtonCharacter& button)
{
    Frame frame;
    for (const ButtonRecord& rec : button.records) {
        if (!rec.up)
            continue;
        PlaceObject p;
        p.version = 2;
        p.depth = rec.depth;
        p.characterId = rec.characterId;
        p.matrix = rec.matrix;
        ColorTransform cx = rec.colorTransform;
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
    button.upState.frames.clear();
    button.upState.frames.push_back(std::move(frame));
    button.upState.headerFrameCount = 1;
}

const Timeline* PlayedTimeline(const Character& c)
{
    if (c.kind == Character::Kind::Sprite)
        return &static_cast<const SpriteCharacter&>(c).timeline;
    if (c.kind == Character::Kind::Button)
        return &static_cast<const ButtonCharacter&>(c).upState;
    return nullptr;
}

} // namespace swf
