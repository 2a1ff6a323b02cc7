// The renderer as host of the bitmaps scripts make: their filters are the display's filters, the
// clips they draw are drawn as the display draws them.
#pragma once

namespace swf {

// Every player made from now on gets the renderer's host for its scripts' bitmaps.
void InstallScriptBitmapHost();

} // namespace swf
