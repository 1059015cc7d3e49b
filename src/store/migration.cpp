/*
 * Carries the older product's data over in two phases: every store file is first read, parsed and
 * given its new paths in memory, and only then is the data directory touched. Folders are copied
 * before the stores are written, and overlays.json is written last. Its presence is what marks the
 * migration as done, so a run that stops earlier is tried again at the next start. Links are
 * judged by one function, inspect, for both measuring and copying, which keeps the two in step.
 */
#include "store/migration.h"

#include "base/log.h"
#include "store/data_dir.h"
#include "store/store_file.h"
#include "base/json/file.h"
#include "base/json/json.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace tumbleby::store {

namespace fs = std::filesystem;

namespace {

// The order is also the order of writing. overlays.json must stay last, because once it exists the
// migration does not run again.
constexpr std::array<const char*, 5> kMigratedStores = {
    "settings.json", "account.json", "install.json", "library.json", "overlays.json"};
constexpr std::array<const char*, 2> kMigratedFolders = {"library", "cache"};

// Compares whole path components, so "/a/older" is not inside "/a/old" although the text begins
// the same. The root counts as inside itself. Both paths must already be resolved, since ".." and
// links are not interpreted here.
bool is_inside(const fs::path& candidate, const fs::path& root) {
    auto [root_end, candidate_end] =
        std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
    return root_end == root.end();
}

// What an entry of the older folder is, once links are resolved without leaving `root`.
enum class EntryKind { directory, file, outside, other };

struct Entry {
    EntryKind kind = EntryKind::other;
    std::uint64_t size = 0;  // the size that is counted and copied
};

// Looks at the entry itself before any link is followed. A link is never reported as a directory,
// so the recursive walks cannot be led round in a circle by one. The root must be in resolved
// form, because link targets are compared with it after fs::canonical.
Entry inspect(const fs::path& path, const fs::path& root) {
    std::error_code error;
    fs::file_status own = fs::symlink_status(path, error);
    if (error) return {EntryKind::other, 0};
    if (fs::is_directory(own)) return {EntryKind::directory, 0};
    // Uses lstat so that a link counts with its own size, not its target's; a failure counts 0.
    auto own_size = [&]() -> std::uint64_t {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    };
    if (fs::is_regular_file(own)) {
        auto size = fs::file_size(path, error);
        return {EntryKind::file, error ? 0 : size};
    }
    if (!fs::is_symlink(own)) return {EntryKind::other, own_size()};
    fs::path target = fs::canonical(path, error);
    if (error) return {EntryKind::other, own_size()};  // a broken link
    if (!is_inside(target, root)) return {EntryKind::outside, 0};
    if (fs::is_regular_file(fs::status(target, error)) && !error) {
        // The size of the target, as that is what a copy of the link's content takes up.
        auto size = fs::file_size(target, error);
        return {EntryKind::file, error ? 0 : size};
    }
    return {EntryKind::other, own_size()};  // a link to a folder or to something odd

}

// A name of the older folder that is a directory, or a link to one inside it.
bool is_folder_inside(const fs::path& path, const fs::path& root) {
    std::error_code error;
    fs::path target = fs::canonical(path, error);
    return !error && is_inside(target, root) && fs::is_directory(target, error);
}

// Accepts a regular file, or a link to one that stays inside the root.
bool is_store_file_inside(const fs::path& path, const fs::path& root) {
    return inspect(path, root).kind == EntryKind::file;
}

// Checks each sequence in three steps: the lead byte gives the length, the following bytes must be
// continuation bytes, and the decoded value must be allowed. A bad sequence costs one byte and one
// U+FFFD, then reading resumes at the next byte: E2 82 followed by "A" gives two replacements and
// keeps the "A".
std::string replace_invalid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3
                                            : (byte >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        if (valid && length > 1) {
            // Keeps the payload bits of the lead byte: for length 3 the mask is 0xFF >> 4, or
            // 0x0F.
            std::uint32_t code = byte & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) {
                code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            }
            // Indexed by length, the smallest value that needs that many bytes. This rejects
            // overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values above 0x10FFFF
            // are refused as well.
            constexpr std::array<std::uint32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
            valid = code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        }
        if (!valid) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

// Folds only A to Z, whatever the locale; other bytes, including those of accented letters, must
// match exactly.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Ends a migration run early; the reason goes into the log line.
struct Stop {
    std::string reason;
};

}  // namespace

std::string path_text(const fs::path& path) { return replace_invalid_utf8(path.native()); }

std::uint64_t dir_size(const fs::path& dir, const fs::path& root) {
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) return 0;
    std::uint64_t total = 0;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        // A listing that fails midway ends the count, and what was added so far is returned.
        if (error) break;
        Entry entry = inspect(it->path(), root);
        if (entry.kind == EntryKind::directory) {
            total += dir_size(it->path(), root);
        } else {
            total += entry.size;
        }
    }
    return total;
}

Status copy_dir_recursive(const fs::path& from, const fs::path& to, const fs::path& root) {
    std::error_code error;
    // A target folder that already exists is no error, so a repeated run copies into what an
    // earlier one left.
    fs::create_directories(to, error);
    if (error) return make_error(to.string() + ": " + error.message());
    fs::directory_iterator it(from, error);
    if (error) return make_error(from.string() + ": " + error.message());
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return make_error(from.string() + ": " + error.message());
        const fs::path& source = it->path();
        const fs::path target = to / source.filename();
        Entry entry = inspect(source, root);
        switch (entry.kind) {
            case EntryKind::directory:
                if (auto copied = copy_dir_recursive(source, target, root); !copied) return copied;
                break;
            case EntryKind::outside:
                // Skipped with a log line instead of an error, so one such link does not cost the
                // user the rest of the folder.
                log("migration: {} leads out of the older folder, not copied", path_text(source));
                break;
            case EntryKind::file:
            case EntryKind::other:
                if (auto copied = copy_file_replacing(source, target); !copied) return copied;
                break;
        }
    }
    return {};
}

// Walks arrays and objects down to their strings and changes them in place. With "/h/old" replaced
// by "/h/new", "/h/OLD/a.png" becomes "/h/new/a.png"; a text shorter than the prefix is left
// alone.
void rewrite_path_prefix(json::Value& value, std::string_view old_prefix,
                         std::string_view new_prefix) {
    if (value.is_array() || value.is_object()) {
        for (auto& element : value) rewrite_path_prefix(element, old_prefix, new_prefix);
        return;
    }
    if (!value.is_string()) return;
    auto& text = value.get_ref<std::string&>();
    if (text.size() < old_prefix.size()) return;
    if (!ascii_equal_ignoring_case(std::string_view(text).substr(0, old_prefix.size()), old_prefix)) {
        return;
    }
    // A continuation byte right after the match means the match ended inside a character, and
    // cutting there would leave broken UTF-8.
    if (text.size() > old_prefix.size() &&
        (static_cast<unsigned char>(text[old_prefix.size()]) & 0xC0) == 0x80) {
        return;
    }
    text = std::string(new_prefix) + text.substr(old_prefix.size());
}

MigrationOutcome migrate_from_older_product(const fs::path& data_dir,
                                            std::string_view fresh_overlays_text,
                                            std::uint64_t folder_limit) {
    std::error_code error;
    if (fs::exists(fs::status(data_dir / "overlays.json", error))) return MigrationOutcome::not_needed;
    auto older_named = older_product_directory(data_dir);
    if (!older_named) return MigrationOutcome::not_needed;
    // Resolved because inspect compares resolved link targets with it: if the home folder were
    // itself reached through a link, links inside the older folder would otherwise seem to lead
    // out.
    fs::path older = fs::weakly_canonical(*older_named, error);
    if (error) older = *older_named;
    // Either of these two files is enough; an older folder with only the others is not carried
    // over.
    if (!is_store_file_inside(older / "overlays.json", older) &&
        !is_store_file_inside(older / "settings.json", older)) {
        return MigrationOutcome::not_needed;
    }

    // The prefix is the folder's name as derived from the data directory, not its resolved form.
    const std::string old_text = path_text(*older_named);
    const std::string new_text = path_text(data_dir);

    // Returns the reason for stopping, or none when every step went through.
    auto run = [&]() -> std::optional<Stop> {
        std::vector<std::pair<std::string, json::Value>> kept;
        for (const char* name : kMigratedStores) {
            const fs::path path = older / name;
            // A store that is absent or leads outside is passed over, while one that is there but
            // cannot be read or parsed stops the run.
            if (!is_store_file_inside(path, older)) continue;
            auto content = json::read_whole_file(path);
            if (!content) return Stop{std::string("unreadable ") + name};
            auto decoded = json::parse_value(json::strip_byte_order_mark(*content));
            if (!decoded) {
                log("could not parse {}: {}", path_text(path), decoded.error());
                (void)write_broken_copy(path, *content);
                return Stop{std::string("unreadable ") + name};
            }
            json::Value value = std::move(decoded).value();
            rewrite_path_prefix(value, old_text, new_text);
            kept.emplace_back(name, std::move(value));
        }

        fs::create_directories(data_dir, error);
        if (error) return Stop{error.message()};

        for (const char* folder : kMigratedFolders) {
            const fs::path source = older / folder;
            if (!is_folder_inside(source, older)) continue;
            // A folder of exactly the limit is still copied. One above it is left behind without
            // stopping the run, so the stores still arrive.
            if (dir_size(source, older) > folder_limit) {
                log("migration: {}/ is larger than 512 MB, not copied", folder);
                continue;
            }
            if (auto copied = copy_dir_recursive(source, data_dir / folder, older); !copied) {
                return Stop{std::string("copy ") + folder + ": " + copied.error()};
            }
        }

        for (auto& [name, value] : kept) {
            const std::string text = json::write_pretty(value);
            if (auto written = write_store_file(data_dir / name, text); !written) {
                return Stop{written.error()};
            }
        }
        // Reached without the file when the older folder had only settings.json; the fresh text
        // then marks the migration as done.
        if (!fs::exists(data_dir / "overlays.json", error)) {
            if (auto written = write_store_file(data_dir / "overlays.json", fresh_overlays_text);
                !written) {
                return Stop{written.error()};
            }
        }
        return std::nullopt;
    };

    if (auto stop = run()) {
        log("Velsk data migration skipped: {}", stop->reason);
        // Nothing is rolled back: folders and stores already copied stay in the data directory.
        return MigrationOutcome::skipped;
    }
    log("migrated data from {}", path_text(*older_named));
    return MigrationOutcome::migrated;
}

}  // namespace tumbleby::store
