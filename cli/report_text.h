// Text for the reports the commands write: JSON strings and code arrays,
// XML attributes.
#pragma once

#include <string>
#include <string_view>

// "[c1,c2,...]": a sentence's byte codes.
std::string CodeArray(std::string_view Sentence);
// A JSON string: UTF-8 characters as they are, each byte that is not part
// of one as U+FFFD, so the output is valid JSON whatever the bytes.
std::string JsonString(const std::string& Text);
// A file name's members of a JSON object: "file":NAME, and when the name is
// not UTF-8 also "fileBytes":[its byte codes], which gives it back.
std::string JsonFileName(const std::string& Name);
// What a sentence prints as in text: the empty sentence as "ε", as the
// window shows it; any other as its bytes.
std::string SentenceText(const std::string& Sentence);
// Text for an XML attribute: printable ASCII and whole UTF-8 characters as
// they are, markup characters as entities, and any other byte (controls,
// broken UTF-8, the backslash itself) as \xHH, so the report is well formed
// whatever bytes it holds.
std::string XmlAttribute(std::string_view Text);
