// Text for the reports the commands write: JSON strings and code arrays,
// XML attributes.
#pragma once

#include <string>
#include <string_view>

// "[c1,c2,...]": a sentence's byte codes.
std::string CodeArray(std::string_view Sentence);
// A JSON string; bytes from 0x80 up pass as they are (file names are
// normally UTF-8 already).
std::string JsonString(const std::string& Text);
// Text for an XML attribute: printable ASCII and whole UTF-8 characters as
// they are, markup characters as entities, and any other byte (controls,
// broken UTF-8, the backslash itself) as \xHH, so the report is well formed
// whatever bytes it holds.
std::string XmlAttribute(std::string_view Text);
