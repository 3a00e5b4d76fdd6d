#pragma once

#include <cstdint>
#include <vector>

namespace gltest
{
    /** The pixels (0xRRGGBB, rows from the top) of the drawable of the GL context current on the
        calling thread, as the X server shows them; empty when there is none. */
    std::vector<uint32_t> readCurrentDrawable (int width, int height);
}
