#!/usr/bin/python3
"""Draws the program's images and writes images.json (name -> file).

Line icons use a 1.5 px stroke on a 24 (or 16) grid with round caps and joins.
A name used by the light look is drawn dark, one used by the dark look light,
one used by both in a neutral grey. Animations are GIFs drawn with Pillow
(Debian: python3-pil). Run it from anywhere; it rewrites this folder.
"""

import json
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))

# Stroke colours by look.
DAY = "#55565A"        # on white and light grey
DAY_HOVER = "#222222"
NIGHT = "#D5D5DA"      # on dark grey
NIGHT_HOVER = "#FFFFFF"
BOTH = "#9598A0"       # readable on either look
ACCENT = "#FFAD00"     # selected and highlighted
ACCENT_NIGHT = "#FFC445"
GREEN = "#53CF75"
RED = "#FF5A5A"
YELLOW = "#FFCC33"
WHITE = "#FFFFFF"

# Glyphs: SVG elements on a 24 grid unless noted; "{c}" is the stroke colour,
# "{f}" the fill colour of filled variants.
G24 = {
    "search": '<circle cx="11" cy="11" r="6"/><path d="M15.5 15.5L20 20"/>',
    "eye": '<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/>'
           '<circle cx="12" cy="12" r="2.5"/>',
    "picture": '<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 16l5-5 4 4 3-3 6 6"/>'
               '<circle cx="16" cy="9" r="1.5"/>',
    "pencil": '<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13.5 6.5l4 4"/>',
    "preview": '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M7.5 9h9M12 9v7.5"/>',
    "previewOn": '<rect x="3" y="4" width="18" height="16" rx="2" fill="{f}"/>'
                 '<path d="M7.5 9h9M12 9v7.5" stroke="#FFFFFF"/>',
    "star": '<path d="M12 3.8l2.5 5.1 5.6.8-4 3.9.9 5.6-5-2.6-5 2.6.9-5.6-4-3.9 5.6-.8z"/>',
    "starOn": '<path d="M12 3.8l2.5 5.1 5.6.8-4 3.9.9 5.6-5-2.6-5 2.6.9-5.6-4-3.9 5.6-.8z" fill="{f}"/>',
    "layers": '<path d="M12 4l8 4-8 4-8-4z"/><path d="M4 12l8 4 8-4"/><path d="M4 16l8 4 8-4"/>',
    "layersOn": '<path d="M12 4l8 4-8 4-8-4z" fill="{f}"/><path d="M4 12l8 4 8-4"/><path d="M4 16l8 4 8-4"/>',
    "cn": '<rect x="3" y="4.5" width="18" height="15" rx="3"/><path d="M12 7v10"/>'
          '<rect x="8" y="9.5" width="8" height="4.5" rx="0.5"/>',
    "italic": '<path d="M10 5h8M6 19h8M14 5l-4 14"/>',
    "type": '<path d="M5 6h14M12 6v13M9 19h6"/>',
    "bold": '<path d="M7 5h6a3.5 3.5 0 010 7H7zM7 12h7a3.5 3.5 0 010 7H7z"/>',
    "sliders": '<path d="M4 7h3M11 7h9M4 12h9M17 12h3M4 17h1M9 17h11"/>'
               '<circle cx="9" cy="7" r="2"/><circle cx="15" cy="12" r="2"/><circle cx="7" cy="17" r="2"/>',
    "scan": '<path d="M4 8V5.5A1.5 1.5 0 015.5 4H8M16 4h2.5A1.5 1.5 0 0120 5.5V8M20 16v2.5a1.5 1.5 0 01-1.5 1.5H16'
            'M8 20H5.5A1.5 1.5 0 014 18.5V16"/><path d="M8.5 9h7M12 9v7"/>',
    "bigA": '<path d="M5 19L12 5l7 14M8 14h8"/>',
    "smallA": '<path d="M8.5 17L12 10l3.5 7M10 15h4"/>',
    "gift": '<rect x="4" y="9" width="16" height="11" rx="1.5"/><path d="M3 9h18M12 9v11"/>'
            '<path d="M12 9C11 6 7.5 5 7.5 7S10 9 12 9zM12 9c1-3 4.5-4 4.5-2S14 9 12 9z"/>',
    "heart": '<path d="M12 19s-7-4.3-7-9.2A3.8 3.8 0 0112 7.5a3.8 3.8 0 017 2.3C19 14.7 12 19 12 19z"/>',
    "thumb": '<path d="M7 11v8H4v-8zM7 11l4-7c1.5 0 2.5 1 2.2 2.5L12.5 10H18a2 2 0 012 2.3l-1.2 5.5'
             'A2 2 0 0116.8 19H7"/>',
    "sparkle": '<path d="M12 3l2 6 6 2-6 2-2 6-2-6-6-2 6-2z"/>',
    "grid": '<rect x="4" y="4" width="16" height="16" rx="2"/><path d="M12 4v16M4 12h16"/>',
    "globe": '<circle cx="12" cy="12" r="8"/><ellipse cx="12" cy="12" rx="3.5" ry="8"/><path d="M4 12h16"/>',
    "cube": '<path d="M12 3l8 4.5v9L12 21l-8-4.5v-9z"/><path d="M12 12l8-4.5M12 12v9M12 12L4 7.5"/>',
    "team": '<circle cx="9" cy="8" r="3"/><path d="M3.5 19a5.5 5.5 0 0111 0"/><circle cx="16.5" cy="9" r="2.5"/>'
            '<path d="M15 14.2a4.5 4.5 0 016 4.3"/>',
    "crown": '<path d="M4 8l4 4 4-6 4 6 4-4-2 10H6z"/>',
    "bagCheck": '<path d="M5 8h14l-1 12H6zM9 8V6.5a3 3 0 016 0V8"/><path d="M9.5 14l2 2 3.5-3.5"/>',
    "bag": '<path d="M5 8h14l-1 12H6zM9 8V6.5a3 3 0 016 0V8"/><path d="M10 14h4"/>',
    "cart": '<path d="M3 4h2.5l2 11h10.5l2-8H6.5"/><circle cx="9" cy="19" r="1.3"/><circle cx="17" cy="19" r="1.3"/>',
    "folder": '<path d="M3 7a2 2 0 012-2h4l2 2h8a2 2 0 012 2v8a2 2 0 01-2 2H5a2 2 0 01-2-2z"/>',
    "folderOn": '<path d="M3 7a2 2 0 012-2h4l2 2h8a2 2 0 012 2v8a2 2 0 01-2 2H5a2 2 0 01-2-2z" fill="{f}"/>',
    "fonts": '<rect x="3" y="3" width="18" height="18" rx="3"/><path d="M7.5 8h9M12 8v9"/>',
    "fontsOn": '<rect x="3" y="3" width="18" height="18" rx="3" fill="{f}"/><path d="M7.5 8h9M12 8v9" stroke="#FFFFFF"/>',
    "gear": '<circle cx="12" cy="12" r="3"/><circle cx="12" cy="12" r="6.5"/>'
            '<path d="M12 3v2.5M12 18.5V21M3 12h2.5M18.5 12H21M5.6 5.6l1.8 1.8M16.6 16.6l1.8 1.8'
            'M5.6 18.4l1.8-1.8M16.6 7.4l1.8-1.8"/>',
    "cloudUp": '<path d="M7 18a4 4 0 01-.5-8A5.5 5.5 0 0117.5 9a4 4 0 01-.5 9"/>'
               '<path d="M12 12v7M9.5 14.5L12 12l2.5 2.5"/>',
    "cloudBusy": '<path d="M7 18a4 4 0 01-.5-8A5.5 5.5 0 0117.5 9a4 4 0 01-.5 9H7z"/>'
                 '<path d="M9 14.5h.01M12 14.5h.01M15 14.5h.01" stroke-width="2"/>',
    "tag": '<path d="M4 4h7l9 9-7 7-9-9z"/><circle cx="8" cy="8" r="1.5"/>',
    "tagEdit": '<path d="M4 4h7l5 5M4 4v7l9 9 2-2"/><circle cx="8" cy="8" r="1.5"/>'
               '<path d="M15 21h2l4-4-2-2-4 4z"/>',
    "tagMinus": '<path d="M4 4h7l9 9-7 7-9-9z"/><path d="M8 10.5h5"/>',
    "xCircle": '<circle cx="12" cy="12" r="8"/><path d="M9.2 9.2l5.6 5.6M14.8 9.2l-5.6 5.6"/>',
    "x": '<path d="M7 7l10 10M17 7L7 17"/>',
    "spinner": '<circle cx="12" cy="12" r="8" stroke-opacity="0.25"/><path d="M12 4a8 8 0 018 8"/>',
    "speaker": '<path d="M4 10v4h3l5 4V6L7 10z"/><path d="M16 9a4 4 0 010 6M18.5 6.5a7.5 7.5 0 010 11"/>',
    "bell": '<path d="M6 16v-5a6 6 0 0112 0v5l1.5 2h-15z"/><path d="M10 20a2 2 0 004 0"/>',
    "gem": '<path d="M6 4h12l3 5-9 11L3 9z"/><path d="M3 9h18M9 4l3 5 3-5M12 20L9 9M12 20l3-11"/>',
    "bolt": '<path d="M13 3L5 14h6l-1 7 8-11h-6z"/>',
    "chevronRight": '<path d="M10 7l5 5-5 5"/>',
    "sun": '<circle cx="12" cy="12" r="4"/><path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4'
           'M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4"/>',
    "moon": '<path d="M19.5 14.5A8 8 0 019.5 4.5a8 8 0 1010 10z"/>',
    "warn": '<path d="M12 4l9 16H3z"/><path d="M12 10v4.5M12 17.3v.01"/>',
    "checkCircle": '<circle cx="12" cy="12" r="8.5"/><path d="M8 12.2l2.8 2.8L16.2 9.5"/>',
    "infoCircle": '<circle cx="12" cy="12" r="8.5"/><path d="M12 11v5.5M12 7.8v.01"/>',
    "checkBox": '<rect x="4" y="4" width="16" height="16" rx="3" fill="{f}" stroke="{f}"/>'
                '<path d="M8 12.2l2.8 2.8L16.2 9.5" stroke="#FFFFFF"/>',
    "emptyBox": '<rect x="4" y="4" width="16" height="16" rx="3"/>',
    "trash": '<path d="M5 7h14M10 7V5h4v2M7 7l1 12h8l1-12M10.5 10.5v5.5M13.5 10.5v5.5"/>',
}

# 16 grid: small state marks.
G16 = {
    "info": '<circle cx="8" cy="8" r="6.5"/><path d="M8 7.2v4.3M8 4.8v.01"/>',
    "check": '<circle cx="8" cy="8" r="6.5"/><path d="M5.2 8.2l2 2 3.8-3.8"/>',
    "error": '<circle cx="8" cy="8" r="6.5"/><path d="M5.8 5.8l4.4 4.4M10.2 5.8l-4.4 4.4"/>',
    "giftFlag": '<rect x="2.5" y="6" width="11" height="8" rx="1"/><path d="M2 6h12M8 6v8"/>'
                '<path d="M8 6C7.3 4 4.8 3.2 4.8 4.7S6.8 6 8 6zM8 6c.7-2 3.2-2.8 3.2-1.3S9.2 6 8 6z"/>',
    "crownFlag": '<path d="M2.5 5.5l2.8 2.7L8 4l2.7 4.2 2.8-2.7-1.4 7H3.9z"/>',
    "percentBadge": '<circle cx="8" cy="8" r="7" fill="#FF4D4F" stroke="none"/>'
                    '<path d="M5.3 10.7l5.4-5.4" stroke="#FFFFFF"/>'
                    '<circle cx="5.6" cy="5.6" r="1" stroke="#FFFFFF"/><circle cx="10.4" cy="10.4" r="1" stroke="#FFFFFF"/>',
}

# 64 grid illustrations (empty states, loading logo), drawn at 96 px.
G64 = {
    "cloudOff": '<path d="M20 46a10 10 0 01-1.5-19.9A14 14 0 0146 24a11 11 0 01-1 22z"/>'
                '<path d="M12 12l40 40"/>',
    "emptyCrate": '<path d="M12 26l20-10 20 10v20L32 56 12 46z"/><path d="M12 26l20 10 20-10M32 36v20"/>'
                '<path d="M24 14l-4-6M40 14l4-6M32 12V6"/>',
    "cloudSearch": '<path d="M24 44h-4a10 10 0 01-1.5-19.9A14 14 0 0146 22a11 11 0 013 21.6"/>'
                   '<circle cx="36" cy="42" r="7"/><path d="M41 47l6 6"/>',
    "emptyFolder": '<path d="M8 18a4 4 0 014-4h13l5 6h22a4 4 0 014 4v24a4 4 0 01-4 4H12a4 4 0 01-4-4z"/>'
                   '<path d="M24 36h16"/>',
    "outerArc": '<path d="M32 6a26 26 0 1 1-26 26" stroke-width="3"/>',
    "innerArc": '<path d="M32 50a18 18 0 1 1 18-18" stroke-width="3"/>',
}


def svg(grid, body, colour, fill=None, size=None):
    size = size or grid
    body = body.replace("{c}", colour).replace("{f}", fill or colour)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {grid} {grid}" '
            f'fill="none" stroke="{colour}" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">'
            f'{body}</svg>\n')


def icon(glyph, colour, fill=None):
    if glyph in G24:
        return svg(24, G24[glyph], colour, fill)
    if glyph in G16:
        return svg(16, G16[glyph], colour, fill)
    return svg(64, G64[glyph], colour, fill, size=96)


def toggle(on, track, knob="#FFFFFF"):
    # The activation switch of a font row: 36 x 20.
    x = 26 if on else 10
    stroke = "" if on else f' stroke="{BOTH}" stroke-width="1.5"'
    fill = track if on else "none"
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="36" height="20" viewBox="0 0 36 20">'
            f'<rect x="1" y="1" width="34" height="18" rx="9" fill="{fill}"{stroke}/>'
            f'<circle cx="{x}" cy="10" r="6.5" fill="{knob}" stroke="{BOTH}" stroke-opacity="{0 if on else 0.6}"/>'
            '</svg>\n')


def tip_background():
    # The coupon tip: a dark bubble with its pointer at the top right.
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="220" height="66" viewBox="0 0 220 66">'
            '<path d="M6 8h184l8-7 8 7h8a6 6 0 016 6v46a6 6 0 01-6 6H6a6 6 0 01-6-6V14a6 6 0 016-6z" '
            'fill="#000000" fill-opacity="0.8"/></svg>\n')


# name -> svg text. Colours follow the look that uses the name (see the theme table).
def svg_images():
    d = {}

    def add(name, glyph, colour, fill=None):
        d[name] = icon(glyph, colour, fill)

    add("fontDemoDay", "picture", DAY)
    add("fontDemoNight", "picture", NIGHT)
    add("customStrBtnDay", "pencil", DAY)
    add("customStrBtnNight", "pencil", NIGHT)
    add("preImgBtnStrDS", "preview", BOTH)
    add("preImgBtnStrD", "previewOn", ACCENT, ACCENT)  # the "on" image: same name without its last letter
    add("search-mormal-day", "search", BOTH)
    add("collectionDayNormal", "star", BOTH)
    add("collectionDaySelected", "starOn", ACCENT, ACCENT)
    add("familyBtnNormalNignt", "layers", DAY)  # used by the light look
    add("familyBtnNormalDay", "layers", NIGHT)  # used by the dark look
    add("familyBtnSelctedNignt", "layersOn", ACCENT, ACCENT)
    add("familyBtnSeletedDay", "layersOn", ACCENT_NIGHT, ACCENT_NIGHT)
    add("CNBtn-SelectNight", "cn", DAY)
    add("CNBtn-normal-day", "cn", NIGHT)
    add("fontStyleBtn-Night", "italic", DAY)
    add("fontStyle-mormal-day", "italic", NIGHT)
    add("fontTypeBtn-Night", "type", DAY)
    add("fontType-mormal-day", "type", NIGHT)
    add("fontWeightBtn-Night", "bold", DAY)
    add("fontWeight-mormal-day", "bold", NIGHT)
    add("advanceBtn-Night", "sliders", BOTH)
    add("advanceBtn-HaverD", "sliders", DAY_HOVER)
    add("advanceBtn-HaverN", "sliders", NIGHT_HOVER)
    add("searchAifontImgStrD", "scan", BOTH)
    add("bigFontNight", "bigA", DAY)
    add("bigFontDay", "bigA", NIGHT)
    add("smallFontNight", "smallA", DAY)
    add("smallFontDay", "smallA", NIGHT)
    add("freeTopic_day", "gift", DAY)
    add("freeTopic_night", "gift", NIGHT)
    add("heartTopic_day", "heart", DAY)
    add("heartTopic_night", "heart", NIGHT)
    add("manageTeamBtnImageHoverDay", "team", DAY_HOVER)
    add("manageTeamBtnImageHover", "team", NIGHT_HOVER)
    add("cellmemberImgDay", "crown", ACCENT)
    add("cellmemberImgNight", "crown", ACCENT_NIGHT)
    add("cellPurchasedday", "bagCheck", GREEN)
    add("cellPurchasedNight", "bagCheck", GREEN)
    add("cellNotPurchasedday", "bag", DAY)
    add("cellNotPurchasedNight", "bag", NIGHT)
    add("recommendBtnD", "thumb", DAY)
    add("recommendBtnN", "thumb", NIGHT)
    add("newTopic_day", "sparkle", DAY)
    add("newTopic_night", "sparkle", NIGHT)
    add("gbkTopicDay", "grid", DAY)
    add("gbkTopicNight", "grid", NIGHT)
    add("puhuiNight", "globe", DAY)  # used by the light look
    add("puhuiDay", "globe", NIGHT)
    add("threeDTopicDay", "cube", DAY)
    add("threeDTopicNight", "cube", NIGHT)
    add("fontCartNight", "cart", DAY)  # used by the light look
    add("fontCartDay", "cart", NIGHT)
    add("netErrorNoData", "cloudOff", "#B4B4B4")
    add("netErrorNoDataNight", "cloudOff", "#77777C")
    add("outRadianLine", "outerArc", ACCENT)
    add("outRadianLineNight", "outerArc", ACCENT_NIGHT)
    add("insideRadianLine", "innerArc", "#977D62")
    add("insideRadianLineNight", "innerArc", "#C9B49E")
    add("collectionUnSelcted", "folder", BOTH)
    add("collectionDaySelcted", "folderOn", ACCENT, ACCENT)
    add("collectionNightSelcted", "folderOn", ACCENT_NIGHT, ACCENT_NIGHT)
    add("fontsUnSelcted", "fonts", BOTH)
    add("fontsDaySelcted", "fontsOn", ACCENT, ACCENT)
    add("fontsNightSelcted", "fontsOn", ACCENT_NIGHT, ACCENT_NIGHT)
    add("myfontSetDay", "gear", BOTH)
    add("myfontSetImgHoverStrD", "gear", DAY_HOVER)
    add("myfontSetImgHoverStrN", "gear", NIGHT_HOVER)
    add("myfontViewUploadNight", "cloudUp", BOTH)
    add("myfontViewHoverUploadD", "cloudUp", DAY_HOVER)
    add("myfontViewHoverUploadN", "cloudUp", NIGHT_HOVER)
    add("backGroundLoadingN", "cloudBusy", DAY)  # used by the light look
    add("backGroundLoadingD", "cloudBusy", NIGHT)
    add("myFontsListEditTagDay", "tagEdit", DAY)
    add("myFontsListEditTagNight", "tagEdit", NIGHT)
    add("myfontListHeaderEidtTagD", "tag", DAY)
    add("myfontListHeaderEidtTagN", "tag", NIGHT)
    add("editTagsViewDeleteTagBtnEnterDay", "xCircle", DAY_HOVER)
    add("editTagsViewDeleteTagBtnEnterNight", "xCircle", NIGHT_HOVER)
    add("kxScreenLoadingDay", "spinner", ACCENT)
    add("kxScreenLoadingNight", "spinner", ACCENT_NIGHT)
    d["noCommercialFontD"] = svg(64, G64["emptyCrate"], "#B4B4B4", size=96)
    d["noCommercialFontN"] = svg(64, G64["emptyCrate"], "#77777C", size=96)
    add("subviewNoticeDay", "speaker", DAY)
    add("subviewNoticeNight", "speaker", NIGHT)
    add("subviewNoticeDay2", "bell", DAY)
    add("subviewNoticeNight2", "bell", NIGHT)
    add("memberListTipImgD", "gem", ACCENT)
    add("memberListTipImgN", "gem", ACCENT_NIGHT)
    add("freeFlagDay", "giftFlag", GREEN)
    add("freeFlagNight", "giftFlag", GREEN)
    add("memberFlagDay", "crownFlag", ACCENT)
    add("memberFlagNight", "crownFlag", ACCENT_NIGHT)
    d["activatedBtn"] = toggle(True, "#FFE02B")
    d["nonactivatedBtn"] = toggle(False, "none")
    d["nonactivatedBtn_Night"] = toggle(False, "none", knob="#5F5F63")
    add("fontLibraryActivatedBtn", "checkBox", ACCENT, ACCENT)
    add("fontLibraryUnactivatedBtn", "emptyBox", BOTH)
    # Toast (on a dark strip) and HUD (on a dark panel).
    add("alertStateInfo", "info", WHITE)
    add("alertStateRight", "check", GREEN)
    add("alertStateError", "error", RED)
    add("MLHudAlertInfo", "infoCircle", WHITE)
    add("MLHudAlertSuccess", "checkCircle", GREEN)
    add("MLHudAlertWarn", "warn", YELLOW)
    add("MLHudAlertError", "xCircle", RED)
    # Font context menu (white panel).
    add("alertSeeDemo", "eye", DAY)
    add("cancleCurrent", "tagMinus", DAY)
    add("uploadCurrentFont", "cloudUp", DAY)
    add("rightActiveFont", "bolt", DAY)
    add("alertRightArrow", "chevronRight", BOTH)
    # Bottom bar: the switch shows the look it leads to.
    add("daytime-normal", "sun", NIGHT)   # shown while the dark look is in force
    add("nighttime-normal", "moon", DAY)  # shown while the light look is in force
    # Coupon banner.
    add("newwordDiscontTip", "percentBadge", WHITE)
    d["newwordActivitytipbg"] = tip_background()
    # Close button of the alert sheets.
    add("alertSheetClose", "x", "#999999")
    # Search page.
    add("icon_close_active", "xCircle", BOTH)
    add("icon_close_Hover", "xCircle", DAY_HOVER)
    add("searchAifontImgStrHover", "scan", ACCENT)
    add("trashCan", "trash", BOTH)
    d["nodataCloud"] = svg(64, G64["cloudSearch"], "#B4B4B4", size=60)
    d["localFont"] = svg(64, G64["emptyFolder"], "#B4B4B4", size=60)
    d["searchHot"] = ('<svg xmlns="http://www.w3.org/2000/svg" width="21" height="11" viewBox="0 0 21 11">'
                      '<rect x="0.5" y="0.5" width="20" height="10" rx="5" fill="#FF5A5A"/>'
                      '<path d="M10.5 2.2c.3 1.6 2.2 2.3 2.2 4.3a2.2 2.2 0 01-4.4 0c0-1 .6-1.5 1-2 .1.7.5 1 .9 1.1'
                      '-.2-1.3-.1-2.4.3-3.4z" fill="#FFFFFF"/></svg>\n')
    return d


# ---- animations -----------------------------------------------------------

SS = 4  # supersampling for smooth edges


def rgb(h, a=255):
    h = h.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def frame(w, h):
    return Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0)), None


def finish(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def save_gif(path, frames, ms, loop=True):
    # Palette GIF with full transparency: alpha below half becomes the clear index.
    out = []
    for f in frames:
        alpha = f.getchannel("A")
        p = f.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=63)
        mask = alpha.point(lambda a: 255 if a < 128 else 0)
        p.paste(63, mask)
        out.append(p)
    kw = dict(save_all=True, append_images=out[1:], duration=ms, transparency=63, disposal=2, optimize=False)
    if loop:
        kw["loop"] = 0
    out[0].save(path, **kw)


def arc_frames(size, colour, n=12):
    frames = []
    for i in range(n):
        img = Image.new("RGBA", (size * SS, size * SS), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        m = 3 * SS
        box = [m, m, size * SS - m, size * SS - m]
        d.ellipse(box, outline=rgb(colour, 60), width=int(1.5 * SS))
        start = i * 360 / n
        d.arc(box, start, start + 100, fill=rgb(colour), width=int(1.5 * SS))
        frames.append(finish(img, size, size))
    return frames


def toggle_track(d, on_fraction, w=36, h=20):
    track = rgb("#FFE02B") if on_fraction >= 1 else rgb("#E6E6E6")
    d.rounded_rectangle([1 * SS, 1 * SS, (w - 1) * SS, (h - 1) * SS], radius=9 * SS, fill=track)
    x = 10 + 16 * on_fraction
    d.ellipse([(x - 6.5) * SS, 3.5 * SS, (x + 6.5) * SS, 16.5 * SS], fill=rgb("#FFFFFF"),
              outline=rgb("#C8C8C8"), width=SS)


def active_loading():
    # The switch while a font is being activated: a spinner runs on the knob.
    frames = []
    for i in range(12):
        img = Image.new("RGBA", (36 * SS, 20 * SS), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        toggle_track(d, 0.5)
        box = [(18 - 4.5) * SS, 5.5 * SS, (18 + 4.5) * SS, 14.5 * SS]
        d.arc(box, i * 30, i * 30 + 120, fill=rgb(ACCENT), width=int(1.5 * SS))
        frames.append(finish(img, 36, 20))
    return frames


def active_succeed():
    # The knob slides over and the track turns yellow; plays once.
    frames = []
    for i in range(9):
        img = Image.new("RGBA", (36 * SS, 20 * SS), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        toggle_track(d, min(1.0, 0.5 + i / 12))
        frames.append(finish(img, 36, 20))
    return frames


def check_draw_in(size=24):
    frames = []
    pts = [(8, 12.2), (10.8, 15), (16.2, 9.5)]
    for i in range(10):
        img = Image.new("RGBA", (size * SS, size * SS), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        d.rounded_rectangle([4 * SS, 4 * SS, 20 * SS, 20 * SS], radius=3 * SS, fill=rgb(ACCENT))
        t = i / 9
        # First leg up to t = 0.4, second leg after.
        a = min(1.0, t / 0.4)
        p1 = (pts[0][0] + (pts[1][0] - pts[0][0]) * a, pts[0][1] + (pts[1][1] - pts[0][1]) * a)
        line = [pts[0], p1]
        if t > 0.4:
            b = (t - 0.4) / 0.6
            line.append((pts[1][0] + (pts[2][0] - pts[1][0]) * b, pts[1][1] + (pts[2][1] - pts[1][1]) * b))
        if t > 0:
            d.line([(x * SS, y * SS) for x, y in line], fill=rgb("#FFFFFF"), width=int(1.8 * SS), joint="curve")
        frames.append(finish(img, size, size))
    return frames


def banner(colour_a, colour_b, ticket=False, w=120, h=40):
    # The coupon banner: a warm capsule with a glint that runs across it.
    frames = []
    n = 12
    for i in range(n):
        img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        a, b = rgb(colour_a), rgb(colour_b)
        for x in range(w * SS):
            t = x / (w * SS)
            c = tuple(int(a[k] + (b[k] - a[k]) * t) for k in range(3)) + (255,)
            d.line([(x, 0), (x, h * SS)], fill=c)
        mask = Image.new("L", img.size, 0)
        md = ImageDraw.Draw(mask)
        if ticket:
            md.rounded_rectangle([0, 4 * SS, w * SS, (h - 4) * SS], radius=4 * SS, fill=255)
            r = 5 * SS
            md.ellipse([-r, h * SS // 2 - r, r, h * SS // 2 + r], fill=0)
            md.ellipse([w * SS - r, h * SS // 2 - r, w * SS + r, h * SS // 2 + r], fill=0)
        else:
            md.rounded_rectangle([0, 4 * SS, w * SS, (h - 4) * SS], radius=(h - 8) * SS // 2, fill=255)
        # Glint.
        gx = int((i / (n - 1)) * (w + 40) - 20) * SS
        glint = Image.new("RGBA", img.size, (0, 0, 0, 0))
        gd = ImageDraw.Draw(glint)
        gd.polygon([(gx, 0), (gx + 10 * SS, 0), (gx - 4 * SS, h * SS), (gx - 14 * SS, h * SS)],
                   fill=(255, 255, 255, 110))
        img = Image.alpha_composite(img, glint)
        # A sparkle at the left and, for the ticket, a dashed tear line.
        d = ImageDraw.Draw(img)
        cx, cy = 20 * SS, h * SS // 2
        s = (5 + (i % 4)) * SS
        d.polygon([(cx, cy - s), (cx + s // 3, cy - s // 3), (cx + s, cy), (cx + s // 3, cy + s // 3),
                   (cx, cy + s), (cx - s // 3, cy + s // 3), (cx - s, cy), (cx - s // 3, cy - s // 3)],
                  fill=(255, 255, 255, 255))
        if ticket:
            for y in range(8, h - 8, 4):
                d.line([(38 * SS, y * SS), (38 * SS, (y + 2) * SS)], fill=(255, 255, 255, 200), width=SS)
        for y in range(12, h - 12, 6):
            d.line([(52 * SS, (y + 3) * SS), ((w - 14) * SS, (y + 3) * SS)], fill=(255, 255, 255, 150),
                   width=2 * SS)
        img.putalpha(Image.composite(img.getchannel("A"), Image.new("L", img.size, 0), mask))
        frames.append(finish(img, w, h))
    return frames


def gif_images():
    return {
        "activeLoading.gif": (active_loading(), 60, True),
        "activeLoadSucceed.gif": (active_succeed(), 40, False),
        "FontLibraryActiveLibraryLoading.gif": (arc_frames(24, ACCENT), 60, True),
        "fontLibraryActiveLoadSucceedLibrary.gif": (check_draw_in(), 40, False),
        "newwordActivity.gif": (banner("#FF8A3D", "#FFC53D"), 70, True),
        "newworddiscountTicket.gif": (banner("#FF4D4F", "#FF8A3D", ticket=True), 70, True),
    }


def main():
    catalogue = {}
    for name, text in svg_images().items():
        fname = name + ".svg"
        with open(os.path.join(HERE, fname), "w") as f:
            f.write(text)
        catalogue[name] = fname
    for name, (frames, ms, loop) in gif_images().items():
        save_gif(os.path.join(HERE, name), frames, ms, loop)
        catalogue[name] = name
    with open(os.path.join(HERE, "images.json"), "w") as f:
        json.dump(dict(sorted(catalogue.items())), f, indent=1, ensure_ascii=False)
        f.write("\n")
    print(f"{len(catalogue)} images")


if __name__ == "__main__":
    main()
