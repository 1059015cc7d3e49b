/*
 * Turns shortcut text into modifier bits plus a keysym name, and writes such a pair in GTK's
 * bracketed form. Parsing splits the text at the plus signs, looks up the leading parts as
 * modifiers and the last part as the key, and stops at the first part it can't place. The lookups
 * report an unknown name as 0 or an empty string, which the parser turns into an error.
 */
#include "platform/accelerator.h"

#include <array>
#include <utility>
#include <vector>

namespace tumbleby::platform {

namespace {

// Works on ASCII ranges, so the result doesn't depend on the locale and the bytes of UTF-8
// characters pass through unchanged.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Expects lower-case input, since the table is matched exactly. 0 can mean "unknown" because every
// modifier is a nonzero bit.
unsigned modifier_named(const std::string& lower) {
    static const std::array<std::pair<std::string_view, unsigned>, 12> kModifiers{{
        {"commandorcontrol", kControl}, {"cmdorctrl", kControl}, {"control", kControl},
        {"ctrl", kControl}, {"command", kSuper}, {"cmd", kSuper}, {"super", kSuper},
        {"meta", kSuper}, {"alt", kAlt}, {"option", kAlt}, {"shift", kShift},
        {"altgr", kAlt},
    }};
    for (const auto& [name, bit] : kModifiers) {
        if (name == lower) return bit;
    }
    return 0;
}

// Key names of the settings notation and the X keysym each stands for.
std::string keysym_named(std::string_view key) {
    if (key.size() == 1) {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') return std::string(1, c);
        // "L" and "l" give the same key; a capital doesn't imply Shift, which has to be written as
        // a modifier.
        if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 'a'));
        if (c >= '0' && c <= '9') return std::string(1, c);
        static const std::array<std::pair<char, std::string_view>, 21> kPunctuation{{
            {'+', "plus"},
            {'-', "minus"}, {'=', "equal"}, {',', "comma"}, {'.', "period"}, {'/', "slash"},
            {';', "semicolon"}, {'\'', "apostrophe"}, {'[', "bracketleft"},
            {']', "bracketright"}, {'\\', "backslash"}, {'`', "grave"}, {'!', "exclam"},
            {'@', "at"}, {'#', "numbersign"}, {'$', "dollar"}, {'%', "percent"},
            {'^', "asciicircum"}, {'&', "ampersand"}, {'*', "asterisk"}, {'~', "asciitilde"},
        }};
        for (const auto& [symbol, name] : kPunctuation) {
            if (symbol == c) return std::string(name);
        }
        return {};
    }
    const std::string lower = ascii_lower(key);
    // At most two digits get this far, so the number can't overflow: "F12" gives 1, then 1 * 10 +
    // 2 = 12. Text of this length starting with "f" never reaches the table of named keys below.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        int number = 0;
        for (size_t i = 1; i < lower.size(); ++i) {
            if (lower[i] < '0' || lower[i] > '9') return {};
            number = number * 10 + (lower[i] - '0');
        }
        // The leading-zero test refuses "F05", which would otherwise pass as F5.
        if (lower[1] != '0' && number >= 1 && number <= 24) return "F" + std::to_string(number);
        return {};
    }
    static const std::array<std::pair<std::string_view, std::string_view>, 23> kNamed{{
        {"space", "space"}, {"tab", "Tab"}, {"enter", "Return"}, {"return", "Return"},
        {"escape", "Escape"}, {"esc", "Escape"}, {"backspace", "BackSpace"},
        {"delete", "Delete"}, {"insert", "Insert"}, {"home", "Home"}, {"end", "End"},
        {"pageup", "Page_Up"}, {"pagedown", "Page_Down"}, {"up", "Up"}, {"down", "Down"},
        {"left", "Left"}, {"right", "Right"}, {"plus", "plus"}, {"printscreen", "Print"},
        {"capslock", "Caps_Lock"}, {"numlock", "Num_Lock"}, {"scrolllock", "Scroll_Lock"},
        {"pause", "Pause"},
    }};
    for (const auto& [name, keysym] : kNamed) {
        if (name == lower) return std::string(keysym);
    }
    return {};
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
    if (text.empty()) return make_error("empty accelerator");
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        // For "Ctrl++" the first plus, at 4, ends "Ctrl" and start becomes 5; the second is both
        // at start and last, so it is the key. For "Ctrl+" nothing follows, and the last part is
        // empty.
        const size_t plus = text.find('+', start);
        if (plus == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        // "Ctrl++" names the plus key itself.
        if (plus + 1 == text.size() && plus == start) {
            parts.push_back(text.substr(plus, 1));
            break;
        }
        parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    Accelerator accelerator;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].empty()) return make_error("accelerator `" + std::string(text) + "` has an empty part");
        const unsigned bit = modifier_named(ascii_lower(parts[i]));
        if (bit == 0) return make_error("unknown modifier `" + std::string(parts[i]) + "`");
        // Compares bits, not spellings, so "Ctrl+Control+L" is refused too.
        if (accelerator.modifiers & bit) {
            return make_error("modifier `" + std::string(parts[i]) + "` given twice");
        }
        accelerator.modifiers |= bit;
    }
    const std::string_view key = parts.back();
    if (key.empty()) return make_error("accelerator `" + std::string(text) + "` has no key");
    // Catches text made of modifiers alone, such as "Ctrl+Alt", which would otherwise be reported
    // as an unknown key.
    if (modifier_named(ascii_lower(key)) != 0) {
        return make_error("accelerator `" + std::string(text) + "` has no key");
    }
    accelerator.key = keysym_named(key);
    if (accelerator.key.empty()) return make_error("unknown key `" + std::string(key) + "`");
    return accelerator;
}

// The order is fixed here, not taken from the input: "Shift+Ctrl+A" and "Ctrl+Shift+A" both give
// "<Control><Shift>a".
std::string to_gtk_accelerator(const Accelerator& accelerator) {
    std::string out;
    if (accelerator.modifiers & kControl) out += "<Control>";
    if (accelerator.modifiers & kAlt) out += "<Alt>";
    if (accelerator.modifiers & kShift) out += "<Shift>";
    if (accelerator.modifiers & kSuper) out += "<Super>";
    return out + accelerator.key;
}

}  // namespace tumbleby::platform
