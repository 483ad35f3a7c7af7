#!/usr/bin/env python3
"""Writes a catalogue for the benchmarks to check themselves against: the same
tables, columns and indexes as the catalogue the program ships (copied from it),
filled with content of another make than the project's generator: other font
ids (scattered, not counting up), other names and words, other tag ids with a
skewed spread, addresses that refuse at once (nothing to download), families of other sizes, other shares of hidden, member and
traditional-script fonts, and a shuffled default order.

    bench/independent-catalogue.py --out FILE [--count N] [--seed N] [--schema-from FILE]
"""

import argparse
import json
import os
import random
import sqlite3
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Names: stems and kinds the generator never uses, Latin ones too.
HAN_STEMS = ["霞光", "琥珀", "岚峰", "翠微", "澄江", "鹤鸣", "孤帆", "暮雪", "芙蓉", "烟雨",
             "碧落", "寒江", "朝露", "扶摇", "檀香", "凌霄", "沧浪", "玲珑", "清辉", "拾光",
             "归园", "涟漪", "杏花", "苍梧", "锦鲤", "书院", "雁塔", "墨池", "听涛", "紫陌"]
HAN_KINDS = ["正楷", "粗圆", "细黑", "美黑", "综艺", "手书", "硬笔", "小篆", "新魏", "标宋",
             "中等线", "琥珀体", "雅宋", "简隶", "艺术体"]
LATIN_STEMS = ["Fjord", "Basalt", "Juniper", "Kestrel", "Obsidian", "Pavane", "Quarry", "Rivulet",
               "Sorrel", "Thistle", "Umber", "Vesper", "Wicker", "Yarrow", "Zephyr", "Alder"]
LATIN_KINDS = ["Grotesk", "Antiqua", "Slab", "Text", "Headline", "Hand", "Stencil", "Book"]
STYLES = [("W1", 100), ("W2", 200), ("W3", 300), ("W4", 400), ("W5", 500), ("W6", 600),
          ("W7", 700), ("W8", 800), ("W9", 900), ("Oblique", 400), ("Wide", 400), ("Narrow", 400),
          ("Outline", 400), ("Shadow", 700), ("Inline", 500), ("Rough", 400), ("Soft", 300),
          ("Poster", 900), ("Caption", 400), ("Display", 700)]
MARKS = ["limited", "hot", "new", "free"]


def family_sizes(rng):
    """Family sizes drawn from a long tail: mostly single fonts, a few of up to 20."""
    while True:
        size = min(20, int(rng.paretovariate(1.3)))
        yield max(1, size)


def tags_for(rng, member):
    """Tags 200..299 on a skewed spread (low ids common), a licence tag 900..903."""
    tags = []
    for _ in range(rng.choice([0, 1, 1, 2, 2, 3, 4, 5])):
        tag = str(200 + min(99, int(rng.expovariate(1 / 12))))
        if tag not in tags:
            tags.append(tag)
    tags.append(str(rng.choice([900, 900, 900, 901, 902, 903])))
    if member:
        tags.append("vip")
    rng.shuffle(tags)
    return "," + ",".join(tags) + ","


def codeid_for(rng):
    r = rng.random()
    return 1 if r < 0.6 else 2 if r < 0.78 else 3 if r < 0.9 else 0


def schema_of(path):
    source = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    rows = source.execute(
        "SELECT type, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
        "ORDER BY type = 'index', rowid").fetchall()
    source.close()
    if not any("fp_fonts" in sql for _, sql in rows):
        sys.exit("%s: no fp_fonts table to copy" % path)
    return [sql for _, sql in rows]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--count", type=int, default=50000)
    parser.add_argument("--seed", type=int, default=20261215)
    parser.add_argument("--schema-from", default=os.path.join(ROOT, "resources", "fonts.sqlite"))
    args = parser.parse_args()
    if args.count < 1:
        sys.exit("--count must be at least 1")

    rng = random.Random(args.seed)
    if os.path.exists(args.out):
        os.remove(args.out)
    db = sqlite3.connect(args.out)
    for sql in schema_of(args.schema_from):
        db.execute(sql)
    columns = [row[1] for row in db.execute("PRAGMA table_info(fp_fonts)")]

    ids = rng.sample(range(10_000, 10_000 + args.count * 8), args.count)
    ranks = list(range(args.count))
    rng.shuffle(ranks)
    rows, words = [], set()
    sizes = family_sizes(rng)
    serial = 0
    while len(rows) < args.count:
        serial += 1
        latin = rng.random() < 0.45
        if latin:
            family = "%s %s %d" % (rng.choice(LATIN_STEMS), rng.choice(LATIN_KINDS), serial)
        else:
            stem, kind = rng.choice(HAN_STEMS), rng.choice(HAN_KINDS)
            family = "%s%s%s" % (stem, kind, chr(0x4E00 + rng.randrange(0x5000)))
            words.update([stem + kind, kind])
        size = min(next(sizes), args.count - len(rows))
        styles = rng.sample(STYLES, size)
        default = rng.randrange(size)
        no_family = rng.random() < 0.1
        for i, (style, weight) in enumerate(styles):
            index = len(rows)
            fontid = ids[index]
            member = rng.random() < 0.35
            name = "%s %s" % (family, style)
            marks = (["vip"] if member else []) + ([rng.choice(MARKS)] if rng.random() < 0.25 else [])
            row = {
                "fontid": fontid, "fontname": name, "font_en_name": name if latin else "",
                "ps_name": "F%X-%s" % (fontid, style), "ser_name_take": name,
                "sort_name": None if no_family else family,
                "image": "http://127.0.0.1:9/img/p/%d.png" % fontid,
                "night_image": "http://127.0.0.1:9/img/p/%d-dark.png" % fontid,
                "new_image": "badge/limited.png" if rng.random() < 0.03 else None,
                "show_img": "http://127.0.0.1:9/img/s/%d.jpg" % fontid,
                "download_url": "http://127.0.0.1:9/dl/f/%d.zip" % fontid,
                "time": 1_500_000_000 + rng.randrange(250_000_000),
                "m_made_time": "%04d-%02d-%02d" % (rng.randrange(2005, 2027), rng.randrange(1, 13),
                                                   rng.randrange(1, 29)),
                "heat": int(rng.paretovariate(1.1) * 10),
                "default_sort": ranks[index], "is_sort_default": 1 if i == default else 0,
                "font_weight": weight, "type": rng.choice([1, 1, 1, 2, 3]),
                "language": ",2," if latin else rng.choice([",1,", ",1,2,"]),
                "tags": tags_for(rng, member), "codeid": codeid_for(rng),
                "partner_id": str(rng.randrange(500, 620)), "is_sell": 1 if rng.random() < 0.5 else 0,
                "is_install": 0 if member else 1, "marketing": ",".join(marks),
                "is_show": 1 if rng.random() < 0.93 else 0, "has_info": 1 if rng.random() < 0.4 else 0,
                "is_3d": 1 if rng.random() < 0.05 else 0,
                "font_info": json.dumps({"foundry": rng.choice(LATIN_STEMS) + " Type",
                                         "glyphs": rng.randrange(90, 60000)}, ensure_ascii=False),
            }
            rows.append(tuple(row.get(c) for c in columns))
    db.executemany("INSERT INTO fp_fonts (%s) VALUES (%s)" % (", ".join(columns), ", ".join("?" * len(columns))),
                   rows)
    words.update(LATIN_KINDS)
    db.executemany("INSERT INTO fp_keyword (keyword) VALUES (?)", [(w,) for w in sorted(words)])
    db.executemany("INSERT INTO fp_vip_rule (vip_type, rule, content) VALUES (?, ?, ?)",
                   [("member", "会员说明", "会员字体在会员期内可用。"), ("evip", "企业说明", "以合同为准。")])
    db.commit()
    db.execute("VACUUM")
    db.close()
    print("%s: %d fonts, %d keywords" % (args.out, len(rows), len(words)))


if __name__ == "__main__":
    main()
