#pragma once

#include <cstddef>

// The panel's pictures kept as pixel rows (see PixelRows.h), linked in as the
// build wrote them.
namespace PanelPixelRows
{
struct Rows
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The rows of a picture by its name without extension, e.g.
    "panelBackground942x1292"; no data when there are none. */
Rows find(const char* name);
} // namespace PanelPixelRows
