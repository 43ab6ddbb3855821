#pragma once

#include "engine/core/Math.h"

/// Where button `slot` (from 0) of `count` sits on a chapter page of the level and racing
/// selections: a grid of `columns` cells of `cell` size (canvas units) centred on its parent,
/// filled row by row from the top, a short last row centred too. The anchored position.
inline engine::Vec2 PageGridCell(int slot, int count, int columns, engine::Vec2 cell) {
    columns = columns < 1 ? 1 : columns;
    const int rows = (count + columns - 1) / columns;
    const int row = slot / columns;
    const int inRow = row == rows - 1 ? count - row * columns : columns;
    const float x = (static_cast<float>(slot % columns) - static_cast<float>(inRow - 1) / 2.0f) * cell.x;
    const float y = (static_cast<float>(rows - 1) / 2.0f - static_cast<float>(row)) * cell.y;
    return {x, y};
}
