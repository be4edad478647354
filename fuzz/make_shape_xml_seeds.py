#!/usr/bin/env python3
"""Writes shape XML texts of both kinds (a DrawingML geometry, SVG documents as base64) as the corpus."""
import base64
import os
import sys

HEAD = '<?xml version="1.0"?><xml>'
TAIL = "</xml>"
NS = ' xmlns="urn:vesperan:shapes"'


def svg_shape(svg):
    encoded = base64.encodebytes(svg.encode()).decode().replace("\n", "\r\n")
    return HEAD + "<SVGShape" + NS + "><svgstreamb64>" + encoded + "</svgstreamb64></SVGShape>" + TAIL


SEEDS = {
    "dml": HEAD + "<DMLShape" + NS + '><spPr><xfrm><ext cx="914400" cy="457200"/></xfrm><custGeom><avLst>'
           '<gd name="adj" fmla="val 50000"/></avLst><gdLst><gd name="g1" fmla="*/ w adj 100000"/></gdLst>'
           '<pathLst><path w="2" h="1"><moveTo><pt x="0" y="0"/></moveTo><lnTo><pt x="g1" y="h"/></lnTo>'
           '<arcTo wR="wd2" hR="hd2" stAng="0" swAng="cd4"/><close/></path></pathLst></custGeom></spPr>'
           "</DMLShape>" + TAIL,
    "svg": svg_shape('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10"><rect width="10" '
                     'height="10" fill="#ff0000"/><circle cx="15" cy="5" r="4" fill="blue"/></svg>'),
    "svg_sized": svg_shape('<svg xmlns="http://www.w3.org/2000/svg" width="50%" height="24">'
                           '<path d="M0 0L24 24Z" stroke="black"/></svg>'),
    "svg_subset": svg_shape('<!DOCTYPE svg [<!-- c --><!ATTLIST svg xmlns:xlink CDATA #FIXED '
                            '"http://www.w3.org/1999/xlink" a (x|y) #IMPLIED>]><svg xmlns="http://www.w3.org/2000/svg" '
                            'viewBox="0 0 20 10"><text font-size="4">ab<tspan x="1" dy="2">cd<![CDATA[e]]></tspan>'
                            '</text></svg>'),
    "svg_costs": svg_shape('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10"><filter id="f">'
                           '<feMorphology radius="2"/><feGaussianBlur stdDeviation="1"/></filter><g '
                           'transform="scale(2)" filter="url(#f)"><path id="p" d="M0 0h20h-20v5" '
                           'stroke-dasharray="1"/></g><use href="#p" transform="scale(0.5)"/></svg>'),
    "nested": HEAD + "<outer><SVGShape/><DMLShape><spPr><prstGeom prst=\"rect\"/></spPr></DMLShape></outer>" + TAIL,
}

target = sys.argv[1]
os.makedirs(target, exist_ok=True)
for name, text in SEEDS.items():
    with open(os.path.join(target, name + ".xml"), "w", encoding="utf-8") as seed:
        seed.write(text)
