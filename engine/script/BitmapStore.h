// The bitmaps scripts made, kept by the machine under character ids of their own, and the
// argument readers the BitmapData methods share (BitmapDataClass.cpp, BitmapEffects.cpp).
#pragma once
#include "engine/script/BitmapHost.h"
#include "engine/script/BitmapPixels.h"
#include "engine/script/Frame.h"
#include "engine/swf/Bitmap.h"

#include <map>
#include <memory>

namespace swf::script::bitmaps {

struct Entry {
    std::shared_ptr<BitmapDefinition> definition;
    std::shared_ptr<BitmapCharacter> pixels; // data: premultiplied 0xAARRGGBB words
    bool transparent = true;
};

struct Store {
    std::map<uint16_t, Entry> bitmaps;
    int64_t pixels = 0;
    std::shared_ptr<BitmapHost> host;
};

Store& StoreOf(Vm& vm);
// The bitmap behind a BitmapData object, or a script value; null when it is none or disposed.
Entry* EntryOf(Vm& vm, Object* self);
Entry* BitmapArg(Vm& vm, const Value& v);

// The pixels, made this bitmap's own and allocated, to write to.
pixels::Buffer Writable(Entry& e);
// ...and to read, a bitmap of one colour left as it is.
pixels::View Readable(const Entry& e);
// Every pixel one colour: the pixels are let go.
void FillAll(Entry& e, uint32_t colour);
// The renderer's decoded copy dropped after a change.
void Changed(Entry& e);

// Gives `self` a bitmap of one colour; false when the size is bad or the movie's pixels would go
// over what all its bitmaps may hold.
bool MakeBitmap(Vm& vm, Object* self, double w, double h, bool transparent, uint32_t fill);
// A new BitmapData object (on BitmapData's prototype) of that size; null when none can be made.
Object* NewBitmapData(Vm& vm, int w, int h, bool transparent, uint32_t fill);

uint32_t ColorArg(Vm& vm, const Value& v);
// Pixel rectangles and points from a script's Rectangle and Point objects; false when a field is
// no finite number of a sane size.
bool RectArg(Vm& vm, const Value& r, int& x, int& y, int& w, int& h);
bool PointArg(Vm& vm, const Value& p, int& x, int& y);
// The source, source rectangle and destination point most copying methods start with, clipped to
// both bitmaps; false when the arguments are bad or nothing is left. With pointOptional a missing
// point stands for the top left.
struct CopyArgs {
    Entry* d = nullptr;
    Entry* s = nullptr;
    int sx = 0, sy = 0, w = 0, h = 0, dx = 0, dy = 0;
};
bool ReadCopy(Vm& vm, Object* self, Args& args, CopyArgs& c, bool pointOptional = false);
// The clipped source rectangle, unpremultiplied.
std::vector<uint32_t> SourceBlock(const CopyArgs& c);
// A small whole number argument (channel flags); 0 when it is none.
int FlagsArg(Vm& vm, const Value& v);
pixels::ChannelMix ReadMix(Vm& vm, const Value& t);
// Whatever flash.geom.Rectangle is now, made with these numbers; undefined when it is no class.
Value NewRectangle(Vm& vm, int x, int y, int w, int h);

// The methods of BitmapEffects.cpp on the prototype, loadBitmap on the class.
void InstallBitmapEffects(Vm& vm, Object* bitmapData, Object* proto);

} // namespace swf::script::bitmaps
