// A small reader of rich text (RTF) into a Qt text document: the parts our
// help and information pages use. Unknown control words are ignored, and
// pictures, objects and ignorable destinations are skipped whole.
#pragma once

#include <string_view>

class QTextDocument;

namespace plat {

// Groups nested deeper than this are skipped with their contents.
constexpr int kRtfMaxDepth = 64;

// Replaces the document's contents. Bytes without a leading "{\rtf" are
// taken as plain 1252 text. Gives false when the text was not RTF.
bool RtfToDocument(std::string_view bytes, QTextDocument* doc);

}  // namespace plat
