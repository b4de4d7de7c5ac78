// A JSON text written piece by piece, for the modules' small results. A
// string is written byte by byte: a printable ASCII byte is itself, every
// other one \u00XX, so that JSON.parse gives one character per byte.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace explorer {

class JsonWriter {
public:
    std::string text;

    void bytes(std::string_view value) {
        fresh = false;
        text.push_back('"');
        for (char c : value) byte(static_cast<unsigned char>(c));
        text.push_back('"');
    }
    void number(long long value) {
        fresh = false;
        text += std::to_string(value);
    }
    void boolean(bool value) {
        fresh = false;
        text += value ? "true" : "false";
    }
    void null() {
        fresh = false;
        text += "null";
    }
    void key(const char* name) {
        separate();
        text.push_back('"');
        text += name;
        text += "\":";
        fresh = true;
    }
    // Before each value of an array.
    void item() { separate(); }
    void open(char bracket) {
        separate();
        text.push_back(bracket);
        fresh = true;
    }
    void close(char bracket) {
        text.push_back(bracket);
        fresh = false;
    }

private:
    bool fresh = true;

    void separate() {
        if (!fresh) text.push_back(',');
        fresh = false;
    }
    void byte(unsigned char c) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text.push_back(static_cast<char>(c));
            return;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        text += escape;
    }
};

}  // namespace explorer
