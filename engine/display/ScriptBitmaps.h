// The renderer's side of the bitmaps scripts make (filters, clips drawn into them, decoded movie
// bitmaps), which the display cannot do itself: the renderer gives a way to make it for a player.
#pragma once
#include "engine/script/BitmapHost.h"

#include <memory>

namespace swf {

class Player;

using BitmapHostMaker = std::shared_ptr<script::BitmapHost> (*)(const Player& player);
// Every player made from now on gets its host from maker.
void SetBitmapHostMaker(BitmapHostMaker maker);

} // namespace swf
