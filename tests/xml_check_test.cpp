// The checker that the chart tests rely on must itself catch broken XML.
#include <gtest/gtest.h>

#include "xml_check.hpp"

namespace lfsim::test {
namespace {

TEST(XmlCheck, AcceptsWellFormedSvg) {
    EXPECT_EQ(xml_problem("<?xml version=\"1.0\"?>\n<svg a=\"1\" b='2'><g><path d=\"M1,2\"/></g>"
                          "<text>a &amp; b &#8211;</text><!-- note --></svg>\n"),
              "");
}

TEST(XmlCheck, RejectsEachKindOfFault) {
    for (const char* bad : {
             "<svg><g></svg>",              // unclosed g
             "<svg></g></svg>",             // stray closing tag
             "<svg a=1></svg>",             // unquoted attribute
             "<svg a=\"1\" a=\"2\"></svg>",  // attribute twice
             "<svg a=\"1\"b=\"2\"></svg>",   // attributes run together
             "<svg><text>a & b</text></svg>",  // bare ampersand
             "<svg><text>a &nbsp; b</text></svg>",  // entity XML does not know
             "<svg a=\"<\"></svg>",         // '<' in a value
             "<svg></svg><svg></svg>",      // two roots
             "text<svg></svg>",             // text outside the root
             "<svg>",                       // never closed
             "",                            // nothing
         })
        EXPECT_NE(xml_problem(bad), "") << bad;
}

}  // namespace
}  // namespace lfsim::test
