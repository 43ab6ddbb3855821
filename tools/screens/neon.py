"""The neon look shared by every screen template: colours and the node, shape, text and button
builders that write the template JSON (one RectTransform-style rectangle per node, components by
type name). The screen generators in this folder import it.
"""

CYAN = "#00E5FF"
MAGENTA = "#FF2BD6"
GOLD = "#FFD54A"
INK = "#0A0F24"
INK_TOP = "#18204A"
MIDDLE_CENTER = 4
OVERFLOW = 1


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), size=(0, 0), pos=(0, 0)):
    return {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
            "pivot": list(pivot), "sizeDelta": list(size), "anchoredPosition": list(pos)}


def stretch(grow=0):
    return rect((0, 0), (1, 1), size=(grow, grow))


def node(name, r, components=(), children=(), active=True):
    n = {"name": name, "rect": r, "components": list(components), "children": list(children)}
    if not active:
        n["active"] = False
    return n


def shape(color, radius, softness=0, top=None, raycast=False):
    fields = {"color": color, "radius": radius, "softness": softness, "raycastTarget": raycast}
    if top:
        fields.update({"gradient": True, "topColor": top})
    return {"type": "AdRoundedRect", "fields": fields}


def ring(color, thickness):
    return {"type": "AdRing", "fields": {"color": color, "thickness": thickness, "fillAmount": 1,
                                         "raycastTarget": False}}


def text(value, size, color, best_fit=False, overflow=True):
    fields = {"text": value, "fontSize": size, "color": color, "alignment": MIDDLE_CENTER,
              "raycastTarget": False}
    if overflow:
        fields["horizontalOverflow"] = OVERFLOW
    if best_fit:
        fields.update({"resizeTextForBestFit": True, "resizeTextMinSize": 24, "resizeTextMaxSize": size})
    return {"type": "Text", "fields": fields}


def localised(chinese, english, size):
    return {"type": "LanguageCtrl", "fields": {"Change": 0, "Texts": [
        {"text": chinese, "fontSize": size}, {"text": english, "fontSize": size}]}}


def pressable(normal="#FFFFFF"):
    return {"type": "Button", "fields": {"colors": {
        "normalColor": normal, "highlightedColor": "#F2F2F2", "pressedColor": "#8A8A8A",
        "disabledColor": "#6A6A6A80", "colorMultiplier": 1, "fadeDuration": 0.08}}}


def glow_frame(color_bottom, color_top, radius, glow):
    """Soft halo, then a bright rim, then the dark face, all filling the parent."""
    return [
        node("Glow", stretch(glow * 2), [shape(color_top + "66", radius + glow, softness=glow)]),
        node("Rim", stretch(8), [shape(color_bottom, radius + 4, softness=2, top=color_top)]),
        node("Face", stretch(0), [shape(INK, radius, top=INK_TOP, raycast=True)]),
    ]
