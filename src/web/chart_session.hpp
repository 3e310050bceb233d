// A chart of the page as SVG, drawn by the chart writer of lfsim plot.
#pragma once

#include <string>

namespace lfsim {

// description, one item a line, tab separated: "title\tTEXT", "subtitle\tTEXT", "x\tLABEL" (a log
// axis of frequency), "y\tLABEL\tlevel|linear", and for each line
// "series\tLABEL\tCOLOUR\tDASHED(0|1)\tX Y X Y ...". {"ok": true, "text": "<svg ..."}.
std::string chart_svg_json(const std::string& description);

}  // namespace lfsim
