/*
 * Splits a line into words, quoted texts and = signs in one pass from left to right, and writes
 * text in the quoted form that the splitter reads back. A token remembers whether it was quoted,
 * which lets callers tell syntax from data.
 */
#include "platform/com/tokens.h"

namespace com::text {

bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '=') {
            tokens.push_back({"=", false});
            ++i;
        } else if (c == '"') {
            Token token{{}, true};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    token.text += line[i + 1];
                    i += 2;
                    continue;
                }
                token.text += d;
                ++i;
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
            tokens.push_back(std::move(token));
        } else {
            Token token;
            // A word also ends at = or a quote, so name="x" gives three tokens without any blanks.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '=' &&
                   line[i] != '"')
                token.text += line[i++];
            tokens.push_back(std::move(token));
        }
    }
    return true;
}

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Escapes exactly the two characters that Tokenize unescapes.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace com::text
