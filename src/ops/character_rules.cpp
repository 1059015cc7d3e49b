// The fixed rules of character editing: hats, countdown fields, title cleaning, presets.
#include <mutex>

#include "base/civil_time.h"
#include "base/text.h"
#include "ops/operations.h"
#include "web_assets/web_assets.h"

namespace tumbleby::ops {

namespace {

// Joins the payload bits of one UTF-8 sequence. It checks nothing, so the length must come from
// utf8_sequence_length. The bytes E2 80 8B with length 3 give (2 << 12) | (0 << 6) | 0x0B =
// 0x200B, a zero width space.
char32_t decode(std::string_view text, size_t at, size_t length) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    switch (length) {
        case 1: return byte(0);
        case 2: return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        case 3: return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
        default: return ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
    }
}

// Control characters, invisible format marks and bidirectional overrides.
bool dropped_from_titles(char32_t c) {
    // Tabs and line breaks fall below 0x20 too, but clean_title tests for white space first, so
    // they become a space. The range up to 0x200F includes the zero width joiner, so a joined
    // emoji falls apart into its pieces.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool digits(std::string_view text) {
    // An empty text passes as well; the callers have fixed the length before they ask.
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only, and few of them: the longest text passed in is a four-digit year, so the
// int cannot overflow.
int number(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

bool is_valid_time_text(std::string_view text) {
    // The size is tested first, so the index and both substr calls stay in range. "9:30" fails on
    // its length and must be written "09:30".
    if (text.size() != 5 || text[2] != ':' || !digits(text.substr(0, 2)) || !digits(text.substr(3))) return false;
    return number(text.substr(0, 2)) <= 23 && number(text.substr(3)) <= 59;
}

bool one_of(std::string_view value, std::initializer_list<std::string_view> accepted) {
    return std::ranges::find(accepted, value) != accepted.end();
}

// The file name of a sprite path: after the last slash or backslash, before any query or fragment.
std::string_view file_name(std::string_view path) {
    if (const auto slash = path.find_last_of("/\\"); slash != std::string_view::npos) path.remove_prefix(slash + 1);
    if (const auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
    return path;
}

}  // namespace

double size_preset(std::string_view name) {
    // Any other name gives 180, the same size that clamped_size uses in placing when no size is
    // given.
    if (name == "small") return 96;
    if (name == "large") return 320;
    return 180;
}

std::optional<Countdown> countdown_quick_preset(std::string_view name) {
    Countdown countdown;
    countdown.preset = std::string(name);
    countdown.remind = true;
    if (name == "newyear") {
        countdown.date = "2000-01-01";
        countdown.time = "00:00";
        countdown.repeat = "yearly";
        countdown.display = "board";
    } else if (name == "weekend") {
        // This date is a Friday, and a weekly repeat has only the date to take its weekday from. A
        // replacement must be a Friday too.
        countdown.date = "2026-11-20";
        countdown.time = "18:00";
        countdown.repeat = "weekly";
        countdown.display = "badge";
    } else {
        return std::nullopt;
    }
    return countdown;
}

const std::vector<Hat>& hats() {
    // Built on the first call and kept for the whole run, so the returned reference and pointers
    // to its rows stay valid.
    static const std::vector<Hat> table = {
        {"santa-hat", "Noel Şapkası 🎅", "Santa Hat 🎅", false},
        {"snow-beanie", "Kar Taneli Bere ❄️", "Snowflake Beanie ❄️", false},
        {"party-cone", "Yılbaşı Külahı 🎉", "New Year Party Hat 🎉", false},
        {"reindeer-antlers", "Ren Geyiği Boynuzu 🦌", "Reindeer Antlers 🦌", false},
        {"sakura-crown", "Sakura Tacı 🌸", "Sakura Crown 🌸", false},
        {"straw-hat", "Hasır Şapka 👒", "Straw Hat 👒", false},
        {"autumn-beret", "Yapraklı Bere 🍂", "Leaf Beret 🍂", false},
        {"crown", "Şampiyon Tacı 👑", "Champion Crown 👑", true},
    };
    return table;
}

bool is_hat_available(std::string_view id, const std::vector<std::string>& unlocked) {
    const auto& table = hats();
    const auto row = std::ranges::find(table, id, &Hat::id);
    // An id outside the table is refused even when the unlocked list names it; that list matters
    // for locked hats only.
    if (row == table.end()) return false;
    return !row->locked || std::ranges::find(unlocked, id) != unlocked.end();
}

const std::set<std::string>& head_accessory_anchors() {
    // Sprite file names that have a head anchor, from the anchor table shipped with the
    // built-in art (the same file the stage page places hats by); read once.
    static const std::set<std::string> anchors = [] {
        // Each failure below returns the set as it is, empty, and then no character can wear a
        // hat. The static is initialised once, so the result of the first attempt stays for the
        // whole run.
        std::set<std::string> keys;
        const auto entry = web_assets::find("/seed/head-anchors.json");
        if (!entry) return keys;
        const auto bytes = web_assets::decompress(*entry);
        if (!bytes) return keys;
        // The last argument turns exceptions off: broken JSON gives a discarded value, which the
        // is_object test below rejects.
        const json::Value document = json::Value::parse(*bytes, nullptr, false);
        if (!document.is_object()) return keys;
        const auto head = document.find("head");
        if (head == document.end() || !head->is_object()) return keys;
        for (const auto& [name, anchor] : head->items()) keys.insert(name);
        return keys;
    }();
    return anchors;
}

bool can_wear_hat(const OverlaySource& source) { return can_wear_hat(source, head_accessory_anchors()); }

bool can_wear_hat(const OverlaySource& source, const std::set<std::string>& anchors) {
    // One state with a suitable sprite is enough. States of the wrong shape are skipped rather
    // than ending the search, so a single odd entry does not cost the character its hat.
    if (source.origin != "builtin" || !source.character.is_object()) return false;
    const auto states = source.character.find("states");
    if (states == source.character.end() || !states->is_object()) return false;
    for (const auto& [name, state] : states->items()) {
        if (!state.is_object()) continue;
        const auto animation = state.find("animation");
        if (animation == state.end() || !animation->is_object()) continue;
        const auto type = animation->find("type");
        const auto src = animation->find("src");
        // The two end tests must stay in front, because the later ones dereference the iterators.
        if (type == animation->end() || src == animation->end() || *type != "svg" || !src->is_string()) continue;
        if (anchors.contains(std::string(file_name(src->get_ref<const std::string&>())))) return true;
    }
    return false;
}

bool is_valid_date_text(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto year = text.substr(0, 4);
    const auto month = text.substr(5, 2);
    const auto day = text.substr(8, 2);
    if (!digits(year) || !digits(month) || !digits(day)) return false;
    const int y = number(year);
    const int m = number(month);
    const int d = number(day);
    // The month is tested before the day, so days_in_month is called only with 1 to 12.
    // "2023-02-29" fails here, "2024-02-29" passes.
    return y >= 2000 && y <= 2100 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

std::optional<std::string> clean_title(std::string_view text) {
    std::string joined;
    // White space is only noted, and written as one space once a kept character follows. So "  a
    // \t b " becomes "a b", with nothing at either end.
    bool space_pending = false;
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8_sequence_length(text, at);
        if (length == 0) {  // not UTF-8: dropped
            // Moving on by a single byte lets the next valid sequence be found right after a
            // broken one.
            ++at;
            continue;
        }
        const char32_t c = decode(text, at, length);
        if (is_unicode_white_space(c)) {
            space_pending = !joined.empty();
        } else if (!dropped_from_titles(c)) {
            if (space_pending) joined += ' ';
            space_pending = false;
            joined.append(text.substr(at, length));
        }
        at += length;
    }
    // The cut can fall just behind a space between two words, so the trim has to come after it. A
    // title with nothing left counts as none.
    const std::string kept(trim_white_space(cut_to_chars(joined, 24)));
    if (kept.empty()) return std::nullopt;
    return kept;
}

std::optional<Countdown> checked_countdown(const Countdown& countdown) {
    if (!one_of(countdown.preset, {"newyear", "payday", "exam", "holiday", "birthday", "weekend", "custom"})) {
        return std::nullopt;
    }
    if (!one_of(countdown.repeat, {"once", "weekly", "monthly", "yearly"})) return std::nullopt;
    if (!one_of(countdown.display, {"board", "badge", "hidden"})) return std::nullopt;
    if (!is_valid_date_text(countdown.date) || !is_valid_time_text(countdown.time)) return std::nullopt;
    Countdown kept = countdown;
    if (countdown.preset == "custom") {
        // A custom countdown needs a title that survives cleaning; a missing one or one of spaces
        // refuses the whole countdown.
        kept.title = clean_title(countdown.title.value_or(""));
        if (!kept.title) return std::nullopt;
    } else {
        // The other presets store no title, whatever the caller sent.
        kept.title.reset();
    }
    // A malformed `since` is dropped on its own and does not refuse the countdown.
    if (kept.since && !is_valid_date_text(*kept.since)) kept.since.reset();
    return kept;
}

}  // namespace tumbleby::ops
