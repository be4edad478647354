#!/usr/bin/env python3
"""Writes a few DrawingML snippets (guides, handles, paths) as the fuzzer's starting corpus."""
import os
import sys

SEEDS = {
    "empty": '<p:spPr xmlns:p="p" xmlns:a="a">\n  <a:custGeom />\n</p:spPr>\n',
    "guides": '<spPr><xfrm><ext cx="1000" cy="500"/></xfrm><custGeom><avLst><gd name="adj" fmla="val 50000"/>'
              '</avLst><gdLst><gd name="g1" fmla="*/ w adj 100000"/><gd name="g2" fmla="at2 g1 hd2"/>'
              '<gd name="g3" fmla="?: g2 g1 ssd8"/><gd name="g4" fmla="pin 0 g3 w"/></gdLst>'
              '<rect l="l" t="t" r="g1" b="b"/></custGeom></spPr>',
    "handles": '<spPr><custGeom><avLst><gd name="a" fmla="val 1"/></avLst><gdLst><gd name="p" fmla="*/ w a 1"/>'
               '</gdLst><ahLst><ahXY gdRefX="a" minX="0" maxX="10"><pos x="p" y="0"/></ahXY>'
               '<ahPolar gdRefAng="a" minAng="0" maxAng="21600000"><pos x="p" y="p"/></ahPolar></ahLst>'
               '</custGeom></spPr>',
    "paths": '<spPr><custGeom><pathLst><path w="100" h="100" fill="norm"><moveTo><pt x="0" y="0"/></moveTo>'
             '<lnTo><pt x="wd2" y="h"/></lnTo><cubicBezTo><pt x="1" y="2"/><pt x="3" y="4"/><pt x="5" y="6"/>'
             '</cubicBezTo><arcTo wR="10" hR="10" stAng="0" swAng="cd4"/><close/></path></pathLst>'
             '</custGeom></spPr>',
    "diamond": '<spPr><custGeom><gdLst><gd name="d0" fmla="val w"/><gd name="a1" fmla="+- d0 0 0"/>'
               '<gd name="b1" fmla="+- d0 0 0"/><gd name="d1" fmla="+/ a1 b1 2"/></gdLst></custGeom></spPr>',
}

target = sys.argv[1]
os.makedirs(target, exist_ok=True)
for name, text in SEEDS.items():
    with open(os.path.join(target, name + ".xml"), "w", encoding="utf-8") as seed:
        seed.write(text)
