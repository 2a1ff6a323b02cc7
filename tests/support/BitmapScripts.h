// BitmapData frame scripts written as ScriptTokens, for the tables of the bitmap tests, and a
// movie bitmap exported for loadBitmap and bitmap fills.
#pragma once
#include "tests/support/SwfWriter.h"

#include <string>
#include <vector>

namespace swftest {

// `NAME = new flash.display.BitmapData(w, h, transparent, fill)`
std::string NewBitmap(const std::string& name, const std::string& w, const std::string& h,
                      const std::string& transparent = "true", const std::string& fill = "-1");

// `bitmap.method(args)`, its result left on the stack; each argument a token string.
std::string Method(const std::string& bitmap, const std::string& method, std::vector<std::string> args);
// ...its result dropped, or traced.
std::string Do(const std::string& bitmap, const std::string& method, std::vector<std::string> args);
std::string TraceResult(const std::string& bitmap, const std::string& method, std::vector<std::string> args);
// getPixel32(x, y) traced.
std::string Trace32(const std::string& bitmap, int x, int y);

// New flash.geom Rectangles and Points.
std::string NewRect(int x, int y, int w, int h);
std::string Point(int x, int y);

// A 2 x 2 texel bitmap (red, green / blue, black), character 7, exported as "tex".
Bytes ExportedBitmap();

} // namespace swftest
