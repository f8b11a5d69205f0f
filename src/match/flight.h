#pragma once

namespace gloobix {

void fly_drop();

}  // namespace gloobix
