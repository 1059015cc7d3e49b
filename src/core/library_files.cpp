/*
 * Connects the library page with files on the desktop, through the open-file dialog and through
 * drops. A dialog call is checked for its window, its options are read and bounded, and the paths
 * go back as JSON once the dialog answers. Drop steps go to the page as events; a drop with paths
 * first has its folders replaced by the frames in them, in natural order.
 */
#include "core/library_files.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "base/json/arguments.h"
#include "base/log.h"
#include "base/text.h"
#include "core/library_window.h"

namespace tumbleby {

namespace {

// Bounds on what the page can ask for: longer texts are cut, and extensions beyond the 64th are
// ignored.
constexpr size_t kMaxTitleChars = 200;
constexpr size_t kMaxFilterNameChars = 60;
constexpr size_t kMaxExtensions = 64;

// Expects the extension without its dot: "png" and "mp4" pass, ".png", "tar.gz" and "*" do not.
bool is_plain_extension(const std::string& text) {
    if (text.empty() || text.size() > 16) return false;
    for (const char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

constexpr size_t kMaxFolderFrames = 1000;
constexpr std::array<std::string_view, 6> kFrameExtensions = {"png", "webp", "gif", "apng", "jpg", "jpeg"};

// A plain range check also works for negative `char` values, which `std::isdigit` must not be
// given.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_frame_file(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') return false;
    std::error_code error;
    // An entry that can't be examined counts as no file instead of throwing.
    if (!entry.is_regular_file(error)) return false;
    const std::string extension = ascii_lower(entry.path().extension().string());
    // The extension still has its dot, so ".PNG" becomes ".png" and then "png". The size test
    // comes first because `substr(1)` on an empty text would throw, and it also turns away a name
    // that ends in a dot.
    return extension.size() > 1 && std::ranges::find(kFrameExtensions, std::string_view(extension).substr(1)) != kFrameExtensions.end();
}

std::vector<std::string> frames_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // The error-code forms don't throw: a folder that can't be opened gives no frames, and one
    // that fails midway gives those found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (is_frame_file(*it)) found.push_back(it->path());
        // Stops the walk itself, so a huge folder is not read to its end; sorting comes
        // afterwards.
        if (found.size() >= kMaxFolderFrames) break;
    }
    // Directory order is unspecified, so the sort is what puts "f2.png" before "f10.png".
    std::ranges::sort(found, [](const auto& a, const auto& b) { return natural_less(a.filename().string(), b.filename().string()); });
    std::vector<std::string> paths;
    for (const auto& path : found) paths.push_back(path.string());
    return paths;
}

}  // namespace

// Walks both texts together, taking digit runs as numbers and other bytes one at a time. For
// "f2.png" and "f10.png" the "f" matches, then the runs "2" and "10" are compared and the first
// text is less. It must stay a strict order, false for equal texts, because the sort relies on it.
bool natural_less(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            size_t end_a = i;
            size_t end_b = j;
            while (end_a < a.size() && is_digit(a[end_a])) ++end_a;
            while (end_b < b.size() && is_digit(b[end_b])) ++end_b;
            // Leading zeros do not count towards the value.
            std::string_view run_a = a.substr(i, end_a - i);
            std::string_view run_b = b.substr(j, end_b - j);
            while (run_a.size() > 1 && run_a.front() == '0') run_a.remove_prefix(1);
            while (run_b.size() > 1 && run_b.front() == '0') run_b.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text. Nothing is converted, so a run of any length cannot overflow.
            if (run_a.size() != run_b.size()) return run_a.size() < run_b.size();
            if (run_a != run_b) return run_a < run_b;
            // Equal numbers may differ in length, so each side moves by its own run: after "a01"
            // and "a1" the positions are 3 and 2.
            i = end_a;
            j = end_b;
            continue;
        }
        // Compared as unsigned so that bytes above 127, as in UTF-8 names, come after ASCII
        // whether or not `char` is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One text has run out, and the one with less left comes first: "a" before "a1". For "a01" and
    // "a1" nothing is left on either side, so neither is less.
    return a.size() - i < b.size() - j;
}

// Keeps the order of the drop: a folder's frames take its place, and a folder without frames adds
// nothing.
std::vector<std::string> expand_dropped_folders(const std::vector<std::string>& paths) {
    std::vector<std::string> expanded;
    for (const std::string& path : paths) {
        std::error_code error;
        // A path that can't be examined is not taken for a folder and passes through as it is.
        if (std::filesystem::is_directory(path, error)) {
            auto frames = frames_in(path);
            expanded.insert(expanded.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
        } else {
            expanded.push_back(path);
        }
    }
    return expanded;
}

Result<platform::OpenFileOptions> read_open_file_options(const platform::Invocation& call) {
    const platform::JsonText* text = call.args();
    if (text == nullptr) return make_error("The file dialog takes its options as JSON");
    const json::ArgumentText args(*text);
    const std::string command(kOpenDialogCommand);
    // An absent option takes its default further down, while one that fails to read ends the call
    // with its error.
    auto title = args.read<std::optional<std::string>>(command, "title");
    if (!title) return std::move(title).take_error();
    auto multiple = args.read<std::optional<bool>>(command, "multiple");
    if (!multiple) return std::move(multiple).take_error();
    auto filters = args.read<std::optional<json::Value>>(command, "filters");
    if (!filters) return std::move(filters).take_error();

    platform::OpenFileOptions options;
    options.title = std::string(cut_to_chars(title->value_or(""), kMaxTitleChars));
    options.multiple = multiple->value_or(false);
    // Filters of another shape count as none, and unusable entries in the list are skipped, so
    // neither fails the dialog.
    if (!filters->has_value() || !(*filters)->is_array()) return options;
    for (const json::Value& filter : **filters) {
        if (!filter.is_object()) continue;
        // The first name that isn't empty wins; a filter without one leaves the place to the next.
        if (options.filter_name.empty()) {
            if (auto name = filter.find("name"); name != filter.end() && name->is_string()) {
                options.filter_name = std::string(cut_to_chars(name->get<std::string>(), kMaxFilterNameChars));
            }
        }
        const auto extensions = filter.find("extensions");
        if (extensions == filter.end() || !extensions->is_array()) continue;
        for (const json::Value& extension : *extensions) {
            if (!extension.is_string() || options.extensions.size() >= kMaxExtensions) continue;
            const std::string lower = ascii_lower(extension.get<std::string>());
            if (!is_plain_extension(lower)) continue;
            // Compared in lower case, so "PNG", "png" and "jpg" give just "png" and "jpg".
            if (std::ranges::find(options.extensions, lower) == options.extensions.end()) options.extensions.push_back(lower);
        }
    }
    // A name is made up only when there are extensions to show under it.
    if (options.filter_name.empty() && !options.extensions.empty()) options.filter_name = "Media";
    return options;
}

// The shape follows `multiple`, not the count: one path chosen with `multiple` set is still a
// list. File names need not be valid UTF-8, and the replace handler keeps `dump` from throwing on
// them.
std::string open_file_answer(const std::vector<std::string>& paths, bool multiple) {
    if (paths.empty()) return "null";
    if (!multiple) return json::Value(paths.front()).dump(-1, ' ', false, json::Value::error_handler_t::replace);
    return json::Value(paths).dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

std::optional<std::string> file_drop_payload(const platform::FileDropEvent& event) {
    using Kind = platform::FileDropEvent::Kind;
    std::string_view type;
    switch (event.kind) {
        case Kind::enter: type = "enter"; break;
        case Kind::leave: type = "leave"; break;
        case Kind::drop: type = "drop"; break;
        case Kind::over: return std::nullopt;
    }
    const json::Value payload{{"type", std::string(type)}, {"paths", event.paths}};
    return payload.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

// True means the call has been taken and its resolver answers it, also when it is refused; false
// leaves `call` unmoved for another handler.
bool handle_library_file_call(App& app, platform::Invocation&& call) {
    if (call.command != kOpenDialogCommand) return false;
    // The grants admit the library window alone; a stage page never reaches a dialog.
    if (call.window_label != kLibraryLabel) {
        call.resolver.reject(fmt::format("Command {} not allowed by ACL", call.command));
        return true;
    }
    auto options = read_open_file_options(call);
    if (!options) {
        call.resolver.reject(options.error());
        return true;
    }
    platform::FileDialog* dialog = app.desktop().file_dialog;
    if (dialog == nullptr) {
        log("file dialog: {}", "no file dialog on this desktop");
        call.resolver.reject("No file dialog on this desktop");
        return true;
    }
    // The resolver moves into the dialog's answer; a dialog that never answers (the window
    // went away with it) rejects the call when its callback is dropped.
    auto resolver = std::make_shared<platform::Resolver>(std::move(call.resolver));
    // Copied out because the callback may run after this function and its `options` are gone.
    const bool multiple = options->multiple;
    options->parent_window = std::string(kLibraryLabel);
    dialog->open_files(*options, [resolver, multiple](std::vector<std::string> paths) {
        log("file dialog: {} chosen", paths.size());
        resolver->resolve(open_file_answer(paths, multiple));
    });
    return true;
}

void watch_library_drops(App& app) {
    const auto& watch = app.desktop().watch_file_drops;
    if (!watch) return;
    const auto watched = watch(std::string(kLibraryLabel), [&app](const platform::FileDropEvent& event) {
        // Steps that need no disk access are sent straight from the callback; "over" gives no
        // payload and ends here.
        if (event.kind != platform::FileDropEvent::Kind::drop || event.paths.empty()) {
            if (auto payload = file_drop_payload(event)) app.emit(kLibraryLabel, kFileDropEvent, std::move(*payload));
            return;
        }
        // A dropped folder is read off the main thread: it may be large, or on a slow disk.
        app.spawn_blocking([&app, event] {
            // The captured event is const inside the task, so the paths are replaced in a copy
            // that keeps the kind.
            platform::FileDropEvent dropped = event;
            dropped.paths = expand_dropped_folders(event.paths);
            if (auto payload = file_drop_payload(dropped)) app.emit(kLibraryLabel, kFileDropEvent, std::move(*payload));
        });
    });
    // Without the watch the window still works, only without drops.
    if (!watched) log("file drops: {}", watched.error());
}

}  // namespace tumbleby
