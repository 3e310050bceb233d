// A small well-formedness check for the SVG files the charts write: one root element, tags
// that nest and close, quoted attributes, known entities, nothing stray between tags.
#pragma once

#include <string>

namespace lfsim::test {

// Empty when text is well-formed XML; otherwise what is wrong and where.
std::string xml_problem(const std::string& text);

}  // namespace lfsim::test
