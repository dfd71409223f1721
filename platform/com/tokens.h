// The word-level syntax shared by the registry scripts and the serialised type libraries
// (internal to the COM stand-in).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace com::text {

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into tokens: "quoted text" (a backslash before a quote or a backslash escapes it;
// any other backslash is itself, so that quoted key paths read naturally), a lone '=', or a run
// of other non-blank characters. False for an unterminated quote.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error);

// The quoted form Tokenize reads back as `text`.
std::string Quote(std::string_view text);

}  // namespace com::text
