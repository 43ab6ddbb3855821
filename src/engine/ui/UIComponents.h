#pragma once

namespace engine {

/// Registers the UI module's components (RectTransform's block, Canvas, CanvasScaler,
/// GraphicRaycaster, Image, Text, EmptyRaycast, RectMask2D, Selectable, Button, Toggle,
/// ToggleGroup, Slider, InputField, ScrollRect) for object templates, and the "rect" block.
/// Call once at start-up before templates load; calling again is harmless.
///
/// The "rect" block of a template object makes its transform a RectTransform and holds its
/// layout, beside the "transform" block (which keeps z, rotation and scale):
///
///     { "name": "btn_Start", "layer": 5,
///       "rect": { "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0.5],
///                 "sizeDelta": [320, 96], "anchoredPosition": [0, 180] },
///       "transform": { "position": [0, 0, 0], "scale": [1, 1, 1] },
///       "components": [ { "type": "Image", "fields": { "color": "#3A7BD5" } },
///                       { "type": "Button" } ] }
///
/// Every key of "rect" may be left out (defaults: anchors and pivot (0.5, 0.5), size delta
/// (100, 100), anchored position (0, 0)); "rect": {} makes a centred 100 x 100 node. An object with
/// a "rect" block and no "layer" (or layer 0) is put on the UI layer 5. After reading, the node
/// and its children are laid out against their parents. The x, y of "transform"'s position are
/// derived from the layout (only z counts there).
void RegisterUIComponents();

} // namespace engine
