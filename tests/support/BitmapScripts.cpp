/*
 * These functions build ScriptTokens source text for BitmapData, Rectangle and Point calls, plus
 * the tag bytes of a small exported bitmap. The tokens are postfix: arguments come in reverse
 * order, then their count, then the target and member name, then newm or callm. Because of this,
 * outputs can simply be joined into one frame script. Do, TraceResult and Trace32 add pop or trace
 * after what Method produces.
 */
#include "tests/support/BitmapScripts.h"

namespace swftest {

std::string NewBitmap(const std::string& name, const std::string& w, const std::string& h,
                      const std::string& transparent, const std::string& fill)
{
    return fill + " " + transparent + " " + h + " " + w + " 4 'flash' get 'display' getm 'BitmapData' newm put:" + name + " ";
}

std::string Method(const std::string& bitmap, const std::string& method, std::vector<std::string> args)
{
    std::string out;
    // For example, args {"1","2"} give "2 1 2 'bm' get 'm' callm ".
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += *it + " ";
    return out + std::to_string(args.size()) + " '" + bitmap + "' get '" + method + "' callm ";
}

std::string Do(const std::string& bitmap, const std::string& method, std::vector<std::string> args)
{
    return Method(bitmap, method, std::move(args)) + "pop ";
}

std::string TraceResult(const std::string& bitmap, const std::string& method, std::vector<std::string> args)
{
    return Method(bitmap, method, std::move(args)) + "trace ";
}

std::string Trace32(const std::string& bitmap, int x, int y)
{
    return Method(bitmap, "getPixel32", {std::to_string(x), std::to_string(y)}) + "trace ";
}

std::string NewRect(int x, int y, int w, int h)
{
    return std::to_string(h) + " " + std::to_string(w) + " " + std::to_string(y) + " " + std::to_string(x) +
           " 4 'flash' get 'geom' getm 'Rectangle' newm";
}

std::string Point(int x, int y)
{
    return std::to_string(y) + " " + std::to_string(x) + " 2 'flash' get 'geom' getm 'Point' newm";
}

Bytes ExportedBitmap()
{
    Bytes raw;
    const uint8_t texels[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    // Each texel is written as 255 followed by its three colour bytes.
    for (const auto& t : texels) {
        PutU8(raw, 255);
        PutU8(raw, t[0]);
        PutU8(raw, t[1]);
        PutU8(raw, t[2]);
    }
    Bytes b;
    // This is character 7, the same id that is exported below, with a width and height of 2.
    PutU16(b, 7);
    PutU8(b, 5);
    PutU16(b, 2);
    PutU16(b, 2);
    PutBytes(b, ZlibDeflate(raw));
    Bytes out = Tag(36, b);
    Bytes e;
    // There is one export entry: id 7, named "tex" with a terminating NUL byte.
    PutU16(e, 1);
    PutU16(e, 7);
    for (char c : std::string("tex"))
        PutU8(e, uint8_t(c));
    PutU8(e, 0);
    PutBytes(out, Tag(56, e));
    return out;
}

} // namespace swftest
