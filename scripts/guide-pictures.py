#!/usr/bin/python3
"""Draws the eight permission guide pictures into src/assets/.

Each picture is a stylised settings window: a side bar with the privacy entry selected, a
panel with the application's switch turned on under a pointing hand, and grey placeholder
rows. Texts are turned into outlines from the shipped Pretendard font, so the pictures look
the same on every machine. Needs Debian's python3-fonttools; run it from anywhere after
`npm ci`, then commit the pictures.
"""

from pathlib import Path

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

ROOT = Path(__file__).resolve().parent.parent
FONTS = ROOT / "node_modules/pretendard/dist/public/static"
ASSETS = ROOT / "src/assets"

WIDTH, HEIGHT = 1072, 290

TEXTS = {
    "kr": {
        "privacy": "개인정보 보호 및 보안",
        "screen-capture": "화면 및 시스템 오디오 녹음",
        "microphone": "마이크",
    },
    "en": {
        "privacy": "Privacy & Security",
        "screen-capture": "Screen & System Audio Recording",
        "microphone": "Microphone",
    },
}

THEMES = {
    "light": {
        "shadow": "#00080c",
        "shadow_opacity": "0.10",
        "window": "#ffffff",
        "border": "#e2e7e9",
        "sidebar": "#f6f8fa",
        "selected": "#118dff1f",
        "text": "#00080c",
        "placeholder": "#e2e7e9",
        "card": "#fbfcfd",
        "switch_off": "#d7dcdf",
    },
    "dark": {
        "shadow": "#000000",
        "shadow_opacity": "0.45",
        "window": "#282e31",
        "border": "#363e41",
        "sidebar": "#1f2528",
        "selected": "#118dff33",
        "text": "#ffffff",
        "placeholder": "#363e41",
        "card": "#1f2528",
        "switch_off": "#4a5256",
    },
}


class Outliner:
    """Text as path data, glyph by glyph, from one static weight of the font."""

    def __init__(self, weight):
        self.font = TTFont(FONTS / f"Pretendard-{weight}.otf")
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.metrics = self.font["hmtx"].metrics
        self.em = self.font["head"].unitsPerEm

    def width(self, text, size):
        return sum(self.metrics[self.cmap[ord(c)]][0] for c in text) * size / self.em

    def path(self, text, x, y, size):
        pen = SVGPathPen(self.glyphs, ntos=lambda n: f"{n:.1f}".rstrip("0").rstrip("."))
        scale = size / self.em
        advance = 0
        for char in text:
            name = self.cmap[ord(char)]
            self.glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, x + advance, y)))
            advance += self.metrics[name][0] * scale
        return pen.getCommands()


SEMIBOLD = Outliner("SemiBold")
BOLD = Outliner("Bold")


def text(outliner, words, x, y, size, fill):
    return f'<path d="{outliner.path(words, x, y, size)}" fill="{fill}"/>'


def switch(x, y, on, off_colour):
    knob = x + 38 if on else x + 14
    track = "#118dff" if on else off_colour
    return (
        f'<rect x="{x}" y="{y}" width="52" height="28" rx="14" fill="{track}"/>'
        f'<circle cx="{knob}" cy="{y + 14}" r="11" fill="#ffffff"/>'
    )


def app_icon(x, y):
    return (
        f'<rect x="{x}" y="{y}" width="36" height="36" rx="9" fill="url(#tile)"/>'
        f'<path d="M{x + 10.5} {y + 11.5}h15L{x + 10.5} {y + 24.5}h15" fill="none" stroke="#fff" '
        'stroke-width="3.6" stroke-linecap="round" stroke-linejoin="round"/>'
    )


# A raised hand: palm with four fingers and a thumb, drawn as one stroke.
def hand_icon(x, y, colour):
    return (
        f'<g transform="translate({x} {y})" fill="none" stroke="{colour}" stroke-width="2.2" '
        'stroke-linecap="round" stroke-linejoin="round">'
        '<path d="M8 15V6.5a2 2 0 0 1 4 0V13M12 12V4.5a2 2 0 0 1 4 0V12M16 12V5.5a2 2 0 0 1 4 0'
        "V13M20 13V8.5a2 2 0 0 1 4 0V18c0 5-3.5 8-8 8h-1c-3 0-4.5-1.2-6.2-3.6L4.3 17.6a2 2 0 0 "
        '1 3.2-2.4L8 16"/></g>'
    )


# The pointing hand of a link cursor: index finger up, white with a dark outline.
def pointer(x, y):
    return (
        f'<g transform="translate({x} {y})">'
        '<path d="M11 3.5a3.2 3.2 0 0 1 6.4 0V17l1.2-.3a3.1 3.1 0 0 1 3.9 1.6 3.1 3.1 0 0 1 4.4 '
        "1.4 3.1 3.1 0 0 1 4.6 2.7v8.4c0 6.4-4.3 11.2-10.7 11.2h-3.3c-4 0-6.3-1.7-8.4-4.9L3.5 "
        '28.6a3.2 3.2 0 0 1 5-3.9L11 28z" fill="#ffffff" stroke="#00080c" stroke-width="2" '
        'stroke-linejoin="round"/>'
        '<path d="M18.6 29v6M22.6 29v6M26.6 29v6" stroke="#00080c" stroke-width="1.6" '
        'stroke-linecap="round"/></g>'
    )


def picture(page, language, theme):
    c = THEMES[theme]
    words = TEXTS[language]
    heading = words[page]
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
        f'viewBox="0 0 {WIDTH} {HEIGHT}">',
        "<defs>"
        '<linearGradient id="tile" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="#102FD4"/><stop offset="1" stop-color="#00A2FF"/>'
        "</linearGradient>"
        '<filter id="soft" x="-10%" y="-20%" width="120%" height="140%">'
        '<feGaussianBlur stdDeviation="14"/></filter>'
        '<clipPath id="frame"><path d="M112 50a16 16 0 0 1 16-16h816a16 16 0 0 1 16 16V290H112z"/>'
        "</clipPath></defs>",
        # Shadow, then the window; its lower edge runs out of the picture.
        f'<path d="M112 56a16 16 0 0 1 16-16h816a16 16 0 0 1 16 16V300H112z" fill="{c["shadow"]}" '
        f'opacity="{c["shadow_opacity"]}" filter="url(#soft)"/>',
        '<g clip-path="url(#frame)">',
        f'<rect x="112" y="34" width="848" height="260" fill="{c["window"]}"/>',
        f'<rect x="112" y="34" width="272" height="260" fill="{c["sidebar"]}"/>',
        f'<path d="M384 34V290" stroke="{c["border"]}" stroke-width="2"/>',
        "</g>",
        f'<path d="M113 290V50a15 15 0 0 1 15-15h816a15 15 0 0 1 15 15V290" fill="none" '
        f'stroke="{c["border"]}" stroke-width="2"/>',
        # Side bar: the window control, the selected privacy entry, placeholders.
        '<circle cx="140" cy="62" r="8" fill="#dc5a46"/>',
        f'<rect x="128" y="88" width="240" height="52" rx="10" fill="{c["selected"]}"/>',
        '<circle cx="160" cy="114" r="17" fill="#118dff"/>',
        hand_icon(144, 98, "#ffffff"),
        text(SEMIBOLD, words["privacy"], 190, 121, 20, c["text"]),
    ]
    for row, y in enumerate((164, 212, 260)):
        parts.append(f'<circle cx="160" cy="{y}" r="14" fill="{c["placeholder"]}"/>')
        parts.append(
            f'<rect x="186" y="{y - 8}" width="{150 - row * 22}" height="16" rx="8" '
            f'fill="{c["placeholder"]}"/>'
        )
    # Panel: heading, then the application's row and two placeholder rows.
    parts.append(text(BOLD, heading, 420, 84, 26, c["text"]))
    parts.append(
        f'<rect x="420" y="108" width="508" height="200" rx="12" fill="{c["card"]}" '
        f'stroke="{c["border"]}" stroke-width="2"/>'
    )
    parts.append(app_icon(440, 124))
    parts.append(text(SEMIBOLD, "Zarevo Didu", 490, 150, 20, c["text"]))
    parts.append(switch(852, 128, True, c["switch_off"]))
    for y in (176, 232):
        parts.append(f'<path d="M436 {y}H912" stroke="{c["border"]}" stroke-width="2"/>')
        parts.append(f'<rect x="440" y="{y + 14}" width="36" height="36" rx="9" fill="{c["placeholder"]}"/>')
        parts.append(
            f'<rect x="490" y="{y + 24}" width="{180 if y == 176 else 140}" height="16" rx="8" '
            f'fill="{c["placeholder"]}"/>'
        )
        parts.append(switch(852, y + 18, False, c["switch_off"]))
    parts.append(pointer(870, 140))
    parts.append("</svg>")
    return "".join(parts) + "\n"


def main():
    for page in ("screen-capture", "microphone"):
        for language in ("kr", "en"):
            for theme in ("light", "dark"):
                dark = "dark-" if theme == "dark" else ""
                out = ASSETS / f"{page}-auth-img-{dark}{language}.svg"
                out.write_text(picture(page, language, theme), encoding="utf-8")
                print(f"{out.relative_to(ROOT)}: {out.stat().st_size} bytes")


if __name__ == "__main__":
    main()
