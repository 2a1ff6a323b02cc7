/*
 * Turns the tag list of a movie or sprite into a timeline of frames, and fills the movie's
 * character dictionary as definitions arrive. ReadTimeline walks the tag headers and hands each
 * body to ReadTag as a sub-reader of exactly its length. ReadTag dispatches on the code to the
 * record readers and appends the result to the current frame. DefineSprite recurses into
 * ReadTimeline with one more level of nesting and the same tag counter. A DecodeError in one tag
 * becomes a warning and reading goes on, while a damaged header ends the list. Tags that complete
 * an earlier definition find it in the dictionary and change it in place.
 */
#include "engine/swf/TimelineReader.h"

#include "engine/swf/ButtonRecords.h"
#include "engine/swf/FontRecords.h"
#include "engine/swf/MorphRecords.h"
#include "engine/swf/RecordReader.h"
#include "engine/swf/TagNames.h"
#include "engine/swf/TextRecords.h"
#include "engine/swf/VideoRecords.h"

#if __has_include("engine/swf/Bitmap.h")
#include "engine/swf/Bitmap.h"
// Bitmap decoding is compiled in only when its header is present; without it, bitmap tags keep
// just their raw bytes.
#define MOVISCOPE_HAVE_BITMAP 1
#endif

namespace swf {

namespace {

// A hostile tag list of millions of empty tags would otherwise cost memory and time.
constexpr size_t MaxTagsPerMovie = 4'000'000;
// Warnings past this count are dropped, so a damaged movie that warns once per tag still keeps a
// short list.
constexpr size_t MaxWarnings = 50;

void Warn(MovieDefinition& movie, std::string text)
{
    if (movie.warnings.size() < MaxWarnings)
        movie.warnings.push_back(std::move(text));
}

// Copies every byte the reader has left and consumes them, so the body reads as fully used; a
// reader already at its end gives an empty vector.
std::vector<uint8_t> Rest(Reader& r)
{
    std::vector<uint8_t> v(r.Current(), r.Current() + r.Remaining());
    r.Skip(r.Remaining());
    return v;
}

void Define(MovieDefinition& movie, Frame& frame, std::shared_ptr<const Character> c)
{
    // emplace leaves an existing entry untouched, so a second definition of the same id keeps the
    // first in the dictionary while the frame still records the new one.
    movie.dictionary.emplace(c->id, c);
    frame.tags.push_back(DefineCharacter{std::move(c)});
}

std::shared_ptr<const Character> ReadShape(int code, Reader& r)
{
    // Maps DefineShape, DefineShape2 and DefineShape3 to versions 1 to 3; every other code,
    // DefineShape4 included, counts as version 4.
    int version = code == TagDefineShape ? 1 : code == TagDefineShape2 ? 2 : code == TagDefineShape3 ? 3 : 4;
    auto shape = std::make_shared<ShapeCharacter>(r.U16(), code);
    shape->shapeVersion = version;
    shape->bounds = ReadRect(r);
    // Only version 4 stores separate edge bounds and a flags byte; earlier versions take edge
    // bounds equal to the shape bounds.
    if (version == 4) {
        shape->edgeBounds = ReadRect(r);
        uint8_t flags = r.U8();
        shape->nonZeroWinding = flags & 0x04;
        shape->usesNonScalingStrokes = flags & 0x02;
        shape->usesScalingStrokes = flags & 0x01;
    } else {
        shape->edgeBounds = shape->bounds;
    }
    shape->shape = ReadShapeWithStyle(r, version);
    return shape;
}

std::shared_ptr<const Character> ReadBitmap(int code, Reader& r, const MovieDefinition& movie)
{
    auto bitmap = std::make_shared<BitmapDefinition>(r.U16(), code);
    // The raw body is kept whether or not decoding succeeds. Decoding uses the JPEGTables read so
    // far, so a JPEGTables tag that comes after this bitmap does not reach it.
    bitmap->body = Rest(r);
#ifdef MOVISCOPE_HAVE_BITMAP
    try {
        bitmap->bitmap = std::make_shared<const BitmapCharacter>(
            ParseBitmapTag(code, bitmap->id, bitmap->body.data(), bitmap->body.size(), movie.jpegTables));
    } catch (const std::exception& e) {
        // A failing decode is recorded on the definition instead of failing the tag, so the
        // character still enters the dictionary.
        bitmap->error = e.what();
    }
#endif
    return bitmap;
}

bool IsBitmapTag(int code)
{
    return code == TagDefineBits || code == TagDefineBitsJPEG2 || code == TagDefineBitsJPEG3 ||
           code == TagDefineBitsJPEG4 || code == TagDefineBitsLossless || code == TagDefineBitsLossless2;
}

// Definitions drawn by later work; kept whole so they can be placed and read then.
bool IsOtherDefinition(int code)
{
    switch (code) {
    case TagDefineSound: case TagDefineBinaryData: case TagDefineFont4:
        return true;
    default:
        return false;
    }
}

} // namespace

// PlaceObject has fixed fields and an optional colour transform without alpha in whatever bytes
// are left. Versions 2 and 3 read one or two flag bytes, then each field whose bit is set, in the
// record's fixed order.
PlaceObject ReadPlaceObject(int code, Reader& r, int swfVersion)
{
    PlaceObject p;
    if (code == TagPlaceObject) {
        p.version = 1;
        p.characterId = r.U16();
        p.depth = r.U16();
        p.matrix = ReadMatrix(r);
        if (!r.AtEnd())
            p.colorTransform = ReadColorTransform(r, false);
        return p;
    }
    p.version = code == TagPlaceObject2 ? 2 : 3;
    uint8_t flags = r.U8();
    // Only version 3 has the second flag byte; for version 2 it is zero, so none of the version-3
    // fields below are read.
    uint8_t flags2 = p.version == 3 ? r.U8() : 0;
    p.move = flags & 0x01;
    p.depth = r.U16();
    // The class name comes before the character id: it is read when bit 0x08 of the second byte is
    // set, or when its bit 0x10 is set together with the character bit.
    if (p.version == 3 && ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02))))
        p.className = r.String();
    if (flags & 0x02)
        p.characterId = r.U16();
    if (flags & 0x04)
        p.matrix = ReadMatrix(r);
    if (flags & 0x08)
        p.colorTransform = ReadColorTransform(r, true);
    if (flags & 0x10)
        p.ratio = r.U16();
    if (flags & 0x20)
        p.name = r.String();
    if (flags & 0x40)
        p.clipDepth = r.U16();
    if (p.version == 3) {
        if (flags2 & 0x01) {
            p.hasFilters = true;
            p.filters = ReadFilterList(r);
        }
        if (flags2 & 0x02)
            p.blendMode = r.U8();
        // Some writers set these flags without their byte: an absent byte means "not given".
        if ((flags2 & 0x04) && !r.AtEnd())
            p.bitmapCache = r.U8();
        if ((flags2 & 0x20) && !r.AtEnd())
            p.visible = r.U8();
        // The opaque background needs four bytes, so a shorter tail leaves it unset.
        if ((flags2 & 0x40) && r.Remaining() >= 4)
            p.opaqueBackground = ReadRgba(r);
    }
    // Clip actions are kept as the rest of the body, undecoded.
    if (flags & 0x80)
        p.clipActions = Rest(r);
    (void)swfVersion;
    return p;
}

// Reads one tag from a reader holding exactly that tag's bytes. Definitions go to both the
// dictionary and the current frame, control tags only to the frame, and unhandled codes are kept
// as UnknownTag with their raw body. A DecodeError thrown here is turned into a warning by
// ReadTimeline.
void ReadTag(int code, Reader& r, MovieDefinition& movie, Frame& frame, int nesting, size_t& tagCount)
{
    switch (code) {
    case TagDefineShape: case TagDefineShape2: case TagDefineShape3: case TagDefineShape4:
        Define(movie, frame, ReadShape(code, r));
        return;
    case TagDefineSprite: {
        auto sprite = std::make_shared<SpriteCharacter>(r.U16(), code);
        int frames = r.U16();
        // Too deep a nesting throws, so the whole sprite tag is dropped with a warning and the
        // outer list carries on after it.
        if (nesting >= MaxSpriteDefinitionNesting)
            throw DecodeError("sprites nested too deeply");
        // The nested list shares tagCount, so the tag limit counts tags across every level; it
        // reads only up to the end of the sprite's body.
        sprite->timeline = ReadTimeline(r, movie, nesting + 1, frames, tagCount);
        Define(movie, frame, sprite);
        return;
    }
    case TagPlaceObject: case TagPlaceObject2: case TagPlaceObject3:
        frame.tags.push_back(ReadPlaceObject(code, r, movie.version));
        return;
    case TagRemoveObject: {
        RemoveObject rm;
        rm.characterId = r.U16();
        rm.depth = r.U16();
        frame.tags.push_back(rm);
        return;
    }
    case TagRemoveObject2: {
        RemoveObject rm;
        rm.depth = r.U16();
        frame.tags.push_back(rm);
        return;
    }
    case TagSetBackgroundColor: {
        SetBackgroundColor bg{ReadRgb(r)};
        // Only the first SetBackgroundColor sets the movie's colour; every one is still kept in
        // its frame.
        if (!movie.backgroundColor)
            movie.backgroundColor = bg.color;
        frame.tags.push_back(bg);
        return;
    }
    case TagFrameLabel:
        frame.labels.push_back(r.String());
        return;
    case TagFreeCharacter:
        frame.tags.push_back(FreeCharacter{r.U16()});
        return;
    case TagDefineMorphShape: case TagDefineMorphShape2: {
        uint16_t id = r.U16();
        Define(movie, frame, ReadMorphShape(code, id, r));
        return;
    }
    case TagDefineFont: {
        uint16_t id = r.U16();
        Define(movie, frame, ReadDefineFont(id, r));
        return;
    }
    case TagDefineFont2: case TagDefineFont3: {
        uint16_t id = r.U16();
        Define(movie, frame, ReadDefineFont2(code, id, r));
        return;
    }
    case TagDefineFontInfo: case TagDefineFontInfo2: {
        // Font info for an unknown id, or for a character that is not a font, is ignored without a
        // warning.
        auto it = movie.dictionary.find(r.U16());
        if (it == movie.dictionary.end() || it->second->kind != Character::Kind::Font)
            return;
        // The font is still being decoded: nothing plays it yet, so it may be completed in place.
        ReadDefineFontInfo(code, r, const_cast<FontCharacter&>(static_cast<const FontCharacter&>(*it->second)));
        return;
    }
    case TagDefineText: case TagDefineText2: {
        uint16_t id = r.U16();
        Define(movie, frame, ReadDefineText(code, id, r));
        return;
    }
    case TagDefineEditText: {
        uint16_t id = r.U16();
        Define(movie, frame, ReadDefineEditText(id, r));
        return;
    }
    case TagDefineButton: case TagDefineButton2: {
        uint16_t id = r.U16();
        Define(movie, frame, ReadButton(code, id, r, movie.version));
        return;
    }
    case TagDefineButtonCxform: {
        // A colour transform for an unknown id or a non-button is ignored; otherwise it is stored
        // on the button, which is then passed to BuildUpState.
        auto it = movie.dictionary.find(r.U16());
        if (it == movie.dictionary.end() || it->second->kind != Character::Kind::Button)
            return;
        auto& button = const_cast<ButtonCharacter&>(static_cast<const ButtonCharacter&>(*it->second));
        button.buttonCxform = ReadColorTransform(r, false);
        BuildUpState(button); // as for fonts: still being decoded
        return;
    }
    case TagDoAction:
        frame.tags.push_back(DoAction{std::make_shared<const ActionBlock>(ReadActionBlock(r, movie.version))});
        return;
    case TagDoInitAction: {
        DoInitAction init;
        init.spriteId = r.U16();
        init.actions = std::make_shared<const ActionBlock>(ReadActionBlock(r, movie.version));
        frame.tags.push_back(std::move(init));
        return;
    }
    case TagDefineVideoStream: {
        uint16_t id = r.U16();
        Define(movie, frame, ReadDefineVideoStream(id, r));
        return;
    }
    case TagVideoFrame:
        ReadVideoFrame(r, movie);
        return;
    case TagJPEGTables:
        // Only the first JPEGTables tag is kept; the bodies of later ones are left unread.
        if (movie.jpegTables.empty())
            movie.jpegTables = Rest(r);
        return;
    default:
        break;
    }
    // Codes with no case above end up here: bitmaps first, then the other kept definitions, then
    // unknown tags.
    if (IsBitmapTag(code)) {
        Define(movie, frame, ReadBitmap(code, r, movie));
        return;
    }
    if (IsOtherDefinition(code)) {
        auto other = std::make_shared<OtherCharacter>(r.U16(), code);
        other->body = Rest(r);
        Define(movie, frame, other);
        return;
    }
    frame.tags.push_back(UnknownTag{code, Rest(r)});
}

// Reads tags until End, the end of r, or a header that cannot be read whole. Each ShowFrame closes
// the current frame, and tags after the last one are handled at the end.
Timeline ReadTimeline(Reader& r, MovieDefinition& movie, int nesting, int headerFrameCount, size_t& tagCount)
{
    Timeline t;
    t.headerFrameCount = headerFrameCount;
    Frame frame;
    bool ended = false;
    while (!r.AtEnd()) {
        // The counter is checked before the header, so the limit holds even for a long run of
        // empty tags.
        if (++tagCount > MaxTagsPerMovie) {
            Warn(movie, "too many tags; the rest is ignored");
            break;
        }
        size_t offset = r.Position();
        if (r.Remaining() < 2) {
            Warn(movie, "tag header cut off at offset " + std::to_string(offset));
            break;
        }
        uint16_t head = r.U16();
        // The code is in the top ten bits and the length in the low six, and a length of 0x3F
        // means a 32-bit length follows. For example, head 0x0040 is code 1 with length 0, and
        // head 0x03FF is code 15 with a long length.
        int code = head >> 6;
        size_t length = head & 0x3F;
        if (length == 0x3F) {
            if (r.Remaining() < 4) {
                Warn(movie, "tag header cut off at offset " + std::to_string(offset));
                break;
            }
            length = r.U32();
        }
        // A length past the end stops the list instead of clipping the body, since the tags after
        // it could not be found.
        if (length > r.Remaining()) {
            Warn(movie, TagName(code) + " at offset " + std::to_string(offset) + " runs past the end (" +
                            std::to_string(length) + " bytes, " + std::to_string(r.Remaining()) + " left)");
            break;
        }
        Reader body = r.Sub(length);
        // Bytes after End are left unread.
        if (code == TagEnd) {
            ended = true;
            break;
        }
        // ShowFrame's own body, if any, is ignored.
        if (code == TagShowFrame) {
            t.frames.push_back(std::move(frame));
            frame = Frame{};
            continue;
        }
        // A decoding error drops only this tag; reading goes on with the next header.
        try {
            ReadTag(code, body, movie, frame, nesting, tagCount);
        } catch (const DecodeError& e) {
            Warn(movie, TagName(code) + " at offset " + std::to_string(offset) + ": " + e.what());
        }
    }
    if (!ended)
        Warn(movie, nesting == 0 ? "tag list has no End tag" : "sprite tag list has no End tag");
    // Tags after the last ShowFrame: a frame of their own when the header counts one more.
    if (!frame.tags.empty() || !frame.labels.empty() || t.frames.empty()) {
        // The trailing frame stands on its own when there are no frames yet or fewer than the
        // header counts; otherwise its tags join the last frame and its labels are dropped. For
        // example, a header count of 2 with one ShowFrame gives two frames, while a count of 1
        // gives one frame holding both sets of tags. An empty list gives one empty frame.
        if (t.frames.empty() || static_cast<int>(t.frames.size()) < t.headerFrameCount)
            t.frames.push_back(std::move(frame));
        else
            for (auto& tag : frame.tags)
                t.frames.back().tags.push_back(std::move(tag));
    }
    return t;
}

} // namespace swf
