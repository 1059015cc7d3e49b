/*
 * Answers the pages' calls by name. One static table pairs each command's name and placement with
 * the body that does the work, and a map over that table finds the row. invoke_handler runs the
 * body at once on the calling thread or hands it to a task, and answer_call then settles the
 * call's resolver with JSON text or an error text. Bodies read their arguments first, so a bad one
 * is refused before any work starts; many then do that work through on_pool, which blocks until
 * the pool has finished.
 */
#include "app/dispatch.h"

#include <cmath>
#include <exception>
#include <functional>
#include <map>

#include "announcements/announcements.h"
#include "app/arguments.h"
#include "assets/import.h"
#include "assets/library_commands.h"
#include "assets/sources.h"
#include "base/log.h"
#include "base/text.h"
#include "base/url/url.h"
#include "birthdays/birthdays.h"
#include "core/analytics.h"
#include "core/hub.h"
#include "core/input_hooks.h"
#include "core/library_window.h"
#include "core/settings.h"
#include "pals/friends_birthdays.h"
#include "pals/messages.h"
#include "pals/status.h"
#include "menus/context_menu.h"
#include "reminders/commands.h"
#include "ops/operations.h"
#include "stage/geometry.h"
#include "stage/host.h"
#include "types/overlay_args.h"
#include "types/reminders.h"
#include "types/stored_records.h"
#include "updater/updates.h"
#include "wallpaper/restore.h"
#include "wallpaper/scenes.h"

namespace tumbleby {

namespace {

// A command's answer: the result as JSON text, or the error text.
using Answer = Result<std::string>;
using Body = std::function<Answer(App&, const Arguments&, const platform::Invocation&)>;

// Answers are JSON text, so a command with nothing to report must answer this literal; an empty
// string would not be valid JSON.
const std::string kNull = "null";

// Joins functions that report only success or failure to the answer form: an error keeps its text
// and success becomes `null`.
Result<std::string> answer_null(const Status& status) {
    if (!status) return make_error(status.error());
    return kNull;
}

// Runs `body` on the blocking pool and waits for it; a body that fails without an answer
// gives the run time's description of the failure.
Answer on_pool(App& app, std::function<Answer()> body) {
    // The calling thread blocks in `get` below until the body has ended, which is why bodies may
    // capture `app`, and in cache_remote_file even the invocation, by reference. Code that stops
    // waiting here has to give those closures their own copies.
    auto done = app.runtime().spawn_blocking(std::move(body));
    try {
        return done.get();
    } catch (const std::exception& failure) {
        return make_error(failure.what());
    }
}

// Opens a link outside the program. The text is trimmed, parsed and checked by scheme, and the
// opener receives the parsed form, not the page's text, so the link that was checked is the link
// that opens.
Answer open_external(App& app, const Arguments& args, const platform::Invocation&) {
    auto text = args.required<std::string>("url");
    if (!text) return std::move(text).take_error();
    auto parsed = url::parse(trim_white_space(*text));
    if (!parsed) return make_error("Invalid URL");
    const std::string& scheme = parsed->scheme();
    // The list names what is allowed, so any other scheme is refused even when the URL parses
    // well: a `file:` URL stops here and never reaches the opener.
    if (scheme != "http" && scheme != "https" && scheme != "mailto") {
        return make_error("Only http(s) and mailto links can be opened");
    }
    platform::Opener* opener = app.desktop().opener;
    // The null test has to come first, since the second half calls through the pointer. A missing
    // opener and a failed open give the page the same text.
    if (opener == nullptr || !opener->open_url(parsed->href())) return make_error("Could not open the link");
    return kNull;
}

Answer get_flags(App& app, const Arguments&, const platform::Invocation&) {
    // `flags` is a copy. The temporary from lock_state ends with this statement, so the JSON below
    // is written without holding the state.
    FeatureFlags flags = core_state(app).lock_state()->flags;
    return json::write_compact(flags);
}

// Asks for an exit with code 0, the same call that the restart callback in `run` makes after an
// update.
Answer quit_app(App& app, const Arguments&, const platform::Invocation&) {
    app.exit_app(0);
    return kNull;
}

// Shows the pattern many commands here share: the argument is read on the calling thread, a bad
// one is answered without using the pool, and the value then moves into the closure that runs
// there. The answer is the settings set_settings_body returns, not the patch.
Answer set_settings(App& app, const Arguments& args, const platform::Invocation&) {
    auto patch = args.required<SettingsPatch>("patch");
    if (!patch) return std::move(patch).take_error();
    return on_pool(app, [&app, patch = std::move(patch).value()]() -> Answer {
        auto settings = set_settings_body(app, patch);
        if (!settings) return std::move(settings).take_error();
        return json::write_compact(*settings);
    });
}

Answer set_account_command(App& app, const Arguments& args, const platform::Invocation&) {
    auto account = args.required<AccountState>("account");
    if (!account) return std::move(account).take_error();
    // `mutable` lets the closure give its account away by move, which suits a body that runs once.
    // on_pool takes a std::function, so whatever a closure captures must be copyable or it will
    // not compile.
    return on_pool(app, [&app, account = std::move(account).value()]() mutable -> Answer {
        set_account(app, std::move(account));
        return kNull;
    });
}

Answer get_state(App& app, const Arguments&, const platform::Invocation& invocation) {
    // The snapshot is taken before the library hook below runs, so nothing that hook changes can
    // appear in this answer. The window's label decides which view of the state is written.
    std::string snapshot = state_for_caller(app, invocation.window_label);
    // Only the library window sets off this hook; a stage asking for its state gets the snapshot
    // and nothing more.
    if (invocation.window_label == kLibraryLabel) on_library_state_requested(app);
    return snapshot;
}

Answer open_library(App& app, const Arguments& args, const platform::Invocation&) {
    // The view may be left out; the empty optional is then passed on as it is, and
    // open_library_window decides what to show.
    auto view = args.optional<std::string>("view");
    if (!view) return std::move(view).take_error();
    return on_pool(app, [&app, view = std::move(view).value()]() -> Answer {
        open_library_window(app, view);
        return kNull;
    });
}

Answer set_mode(App& app, const Arguments& args, const platform::Invocation&) {
    auto mode = args.required<std::string>("mode");
    if (!mode) return std::move(mode).take_error();
    return on_pool(app, [&app, mode = std::move(mode).value()]() -> Answer {
        // The mode's text is not checked in this function; a refusal comes from set_mode_body, and
        // its error text goes to the page unchanged.
        if (auto changed = set_mode_body(app, mode); !changed) return make_error(changed.error());
        return kNull;
    });
}

Answer set_hidden(App& app, const Arguments& args, const platform::Invocation&) {
    auto hidden = args.required<bool>("hidden");
    if (!hidden) return std::move(hidden).take_error();
    return on_pool(app, [&app, hidden = *hidden]() -> Answer {
        set_hidden_body(app, hidden);
        return kNull;
    });
}

// Tells the stage host that a drag began or ended in the calling window, which is known by its
// label and not by an argument. The page gets a rectangle when the host returns one, and `null`
// both when it returns none and when there is no stage host.
Answer stage_drag_state(App& app, const Arguments& args, const platform::Invocation& invocation) {
    auto dragging = args.required<bool>("dragging");
    if (!dragging) return std::move(dragging).take_error();
    if (!app.stage_host) return kNull;
    const auto reach = app.stage_host->set_drag_state(invocation.window_label, *dragging);
    if (!reach) return kNull;
    return json::Value{{"x", reach->x}, {"y", reach->y}, {"width", reach->width}, {"height", reach->height}}.dump();
}

// The common ending of the commands that answer with a character: the overlay as compact JSON, or
// the operation's error text.
Answer write_overlay(const Result<OverlayInstance>& overlay) {
    if (!overlay) return make_error(overlay.error());
    return json::write_compact(*overlay);
}

Answer add_overlay(App& app, const Arguments& args, const platform::Invocation&) {
    auto input = args.required<AddOverlayInput>("input");
    if (!input) return std::move(input).take_error();
    return on_pool(app, [&app, input = std::move(input).value()]() mutable -> Answer {
        // Resolving comes first, so a source that is refused never reaches add_overlay_body. It
        // runs on the pool together with the operation, not on the calling thread.
        auto source = assets::resolve_overlay_source(std::move(input.source), core_state(app).data_dir(),
                                                     assets::remote_access(app));
        if (!source) return std::move(source).take_error();
        // `input.source` was moved from above, so the resolved source must be put back before
        // `input` is used again.
        input.source = std::move(source).value();
        return write_overlay(ops::add_overlay_body(app, input));
    });
}

Answer duplicate_overlay(App& app, const Arguments& args, const platform::Invocation&) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    return on_pool(app, [&app, id = std::move(id).value()]() -> Answer {
        return write_overlay(ops::duplicate_overlay_body(app, id));
    });
}

Answer replace_overlay_source(App& app, const Arguments& args, const platform::Invocation&) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    auto source = args.required<OverlaySource>("source");
    if (!source) return std::move(source).take_error();
    return on_pool(app, [&app, id = std::move(id).value(), source = std::move(source).value()]() mutable -> Answer {
        // The same resolving step as in add_overlay, so a replaced source has to pass the same
        // rules as a new one. The overlay is left alone if it fails.
        auto checked =
            assets::resolve_overlay_source(std::move(source), core_state(app).data_dir(), assets::remote_access(app));
        if (!checked) return std::move(checked).take_error();
        return write_overlay(ops::replace_overlay_source_body(app, id, std::move(checked).value()));
    });
}

Answer remove_overlay(App& app, const Arguments& args, const platform::Invocation&) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    return on_pool(app, [&app, id = std::move(id).value()]() -> Answer {
        if (auto removed = ops::remove_overlay_body(app, id); !removed) return make_error(removed.error());
        return kNull;
    });
}

Answer remove_all_overlays(App& app, const Arguments&, const platform::Invocation&) {
    return on_pool(app, [&app]() -> Answer {
        ops::remove_all_overlays_body(app);
        return kNull;
    });
}

// Both arguments must be readable before the pool is used. The answer is the overlay that
// update_overlay_body returns, so the page sees the result of the patch and not just its own
// request.
Answer update_overlay(App& app, const Arguments& args, const platform::Invocation&) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    auto patch = args.required<OverlayPatch>("patch");
    if (!patch) return std::move(patch).take_error();
    return on_pool(app, [&app, id = std::move(id).value(), patch = std::move(patch).value()]() -> Answer {
        return write_overlay(ops::update_overlay_body(app, id, patch));
    });
}

Answer set_all_paused(App& app, const Arguments& args, const platform::Invocation&) {
    auto paused = args.required<bool>("paused");
    if (!paused) return std::move(paused).take_error();
    return on_pool(app, [&app, paused = *paused]() -> Answer {
        ops::set_all_paused_body(app, paused);
        return kNull;
    });
}

// Without a stage host this is an error, while stage_drag_state and stage_set_hit_rects answer
// `null` in that case. What stage_info returns is passed on as it is, so it must already be in
// answer form.
Answer stage_ready(App& app, const Arguments&, const platform::Invocation& invocation) {
    if (!app.stage_host) return make_error("unknown stage");
    return app.stage_host->stage_info(invocation.window_label);
}

Answer stage_set_hit_rects(App& app, const Arguments& args, const platform::Invocation& invocation) {
    auto rects = args.required<std::vector<HitRect>>("rects");
    if (!rects) return std::move(rects).take_error();
    // The rectangles belong to the calling window, found by its label. With no stage host they are
    // dropped and the page still gets `null`.
    if (app.stage_host) app.stage_host->receive_hit_rects(invocation.window_label, std::move(rects).value());
    return kNull;
}

// Stores the position a page reports for one overlay. It is marked to run at once, so it works
// directly on the calling thread, holds the lock briefly and leaves the writing to the save
// request.
Answer stage_overlay_moved(App& app, const Arguments& args, const platform::Invocation&) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    auto x = args.required<double>("x");
    if (!x) return std::move(x).take_error();
    auto y = args.required<double>("y");
    if (!y) return std::move(y).take_error();
    // NaN and infinity have no 64-bit integer value, so they are turned away before the rounding
    // below and before the lock is taken.
    if (!std::isfinite(*x) || !std::isfinite(*y)) return make_error("invalid position");
    Core& core = core_state(app);
    {
        // The lock covers finding, changing and clamping as one step. `overlay` points into the
        // shared list, so it must not be used after this block ends.
        auto state = core.lock_state();
        OverlayInstance* overlay = stage::find_overlay(state->overlays.overlays, *id);
        // An id that is not in the list, such as that of an overlay removed in the meantime, is no
        // error: the move is dropped and no save is requested.
        if (overlay == nullptr) return kNull;
        overlay->x = stage::round_to_i64(*x);
        overlay->y = stage::round_to_i64(*y);
        // Clamping looks the overlay up by id in the list, so both new coordinates must be stored
        // first. Doing it under the same lock keeps other threads from seeing a position that has
        // not been clamped.
        stage::clamp_to_display(state->overlays.overlays, state->displays, *id);
    }
    // Requested after the block has released the state, and only for the store that changed.
    core.request_save(store::StoreKey::overlays);
    return kNull;
}

Answer stage_transfer(App& app, const Arguments& args, const platform::Invocation&) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    // An optional argument has two levels: the outer result fails when the value cannot be read,
    // and the inner optional is empty when none was given. Hence `!x` for the error, `*x` for
    // presence and `**x` for the number.
    auto x = args.optional<double>("x");
    if (!x) return std::move(x).take_error();
    auto y = args.optional<double>("y");
    if (!y) return std::move(y).take_error();
    std::optional<Point> drawn_at;
    // The point counts only as a whole. With x = 120.5 and y = 40 it is (120.5, 40); with y
    // missing or not finite it stays empty and the transfer goes on without it, where
    // stage_overlay_moved would refuse a value that is not finite.
    if (*x && *y && std::isfinite(**x) && std::isfinite(**y)) drawn_at = Point{**x, **y};
    return on_pool(app, [&app, id = std::move(id).value(), drawn_at]() -> Answer {
        if (auto moved = ops::stage_transfer_body(app, id, drawn_at); !moved) return make_error(moved.error());
        return kNull;
    });
}

Answer stage_context_menu(App& app, const Arguments& args, const platform::Invocation& invocation) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    // Called directly, without on_pool. The caller's label goes along so that the menu code knows
    // which window asked.
    return answer_null(menus::open_overlay_context_menu(app, *id, invocation.window_label));
}

Answer pals_refresh(App& app, const Arguments&, const platform::Invocation&) {
    // Only wakes whoever waits on this signal. The `null` answer says the request was passed on,
    // not that anything has been refreshed.
    app.pals_wake.signal();
    return kNull;
}

// `pals_send` and `duel_action`: the service's reply, or the refusal's text.
Answer social_call(const Arguments& args, const std::function<Result<json::Value>(const json::Value&)>& call) {
    // The input stays raw JSON; checking its fields is left to `call`. That function runs on the
    // present thread, so the task waits for the service's reply without taking a place on the
    // pool.
    auto input = args.required<json::Value>("input");
    if (!input) return std::move(input).take_error();
    auto reply = call(*input);
    if (!reply) return std::move(reply).take_error();
    return reply->dump();
}

Answer track_event(App& app, const Arguments& args, const platform::Invocation&) {
    auto name = args.required<std::string>("name");
    if (!name) return std::move(name).take_error();
    auto asset_id = args.optional<std::string>("assetId");
    if (!asset_id) return std::move(asset_id).take_error();
    // Reading into a map with string keys asks for a JSON object; the entries are kept as they
    // are, whatever their type.
    auto props = args.optional<std::map<std::string, json::Value>>("props");
    if (!props) return std::move(props).take_error();
    std::optional<json::Value> object;
    // Props that were left out remain an empty optional, which differs from an object with no
    // entries.
    if (*props) object = json::Value(**props);
    track_analytics_event(app, *name, *asset_id, std::move(object));
    return kNull;
}

Answer import_local_file(App& app, const Arguments& args, const platform::Invocation&) {
    auto path = args.required<std::string>("path");
    if (!path) return std::move(path).take_error();
    // The name may be missing here and is then passed on as an empty optional; import_local_frames
    // insists on one.
    auto name = args.optional<std::string>("name");
    if (!name) return std::move(name).take_error();
    return on_pool(app, [&app, path = std::move(path).value(), name = std::move(name).value()]() -> Answer {
        auto asset = assets::import_local_file(core_state(app), app.clock(), path, name);
        if (!asset) return std::move(asset).take_error();
        return json::write_compact(*asset);
    });
}

// Builds one asset from a list of files. The paths are passed on in the order the page gave them,
// together with the frame rate.
Answer import_local_frames(App& app, const Arguments& args, const platform::Invocation&) {
    auto paths = args.required<std::vector<std::string>>("paths");
    if (!paths) return std::move(paths).take_error();
    auto name = args.required<std::string>("name");
    if (!name) return std::move(name).take_error();
    auto fps = args.required<double>("fps");
    if (!fps) return std::move(fps).take_error();
    return on_pool(app, [&app, paths = std::move(paths).value(), name = std::move(name).value(), fps = *fps]() -> Answer {
        auto asset = assets::import_local_frames(core_state(app), app.clock(), paths, name, fps);
        if (!asset) return std::move(asset).take_error();
        return json::write_compact(*asset);
    });
}

// Reads the call's raw body and its `x-url` header instead of named arguments, so the file's bytes
// need no JSON encoding. The invocation is captured by reference, which holds only because on_pool
// does not return before the closure has ended.
Answer cache_remote_file(App& app, const Arguments&, const platform::Invocation& invocation) {
    return on_pool(app, [&app, &invocation]() -> Answer {
        auto path = assets::cache_remote_file(core_state(app).data_dir(), assets::remote_access(app).hosts,
                                              invocation.body(), invocation.header("x-url"));
        if (!path) return std::move(path).take_error();
        // Writing the path through a JSON value adds the quotes and escapes; the bare path would
        // not be valid JSON.
        return json::Value(*path).dump();
    });
}

Answer list_local_assets(App& app, const Arguments&, const platform::Invocation&) {
    return json::write_compact(assets::list_local_assets(core_state(app)));
}

Answer update_local_asset(App& app, const Arguments& args, const platform::Invocation&) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    auto patch = args.required<LocalAssetPatch>("patch");
    if (!patch) return std::move(patch).take_error();
    // Done on the calling thread, unlike deleting and importing, which go through the pool.
    auto asset = assets::update_local_asset(core_state(app), *id, *patch);
    if (!asset) return std::move(asset).take_error();
    return json::write_compact(*asset);
}

Answer delete_local_asset(App& app, const Arguments& args, const platform::Invocation&) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    return on_pool(app, [&app, id = std::move(id).value()]() -> Answer {
        if (auto deleted = assets::delete_local_asset(app, id); !deleted) return make_error(deleted.error());
        return kNull;
    });
}

Answer wallpaper_apply(App& app, const Arguments& args, const platform::Invocation&) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    auto cycle = args.required<bool>("cycle");
    if (!cycle) return std::move(cycle).take_error();
    auto time = args.required<std::string>("time");
    if (!time) return std::move(time).take_error();
    auto v = args.optional<std::uint32_t>("v");
    if (!v) return std::move(v).take_error();
    return on_pool(app, [&app, id = *id, cycle = *cycle, time = *time, v = *v]() -> Answer {
        // The command's own answer goes back untouched, so it has to be JSON text or an error
        // already; the same holds for wallpaper_restore.
        return wallpaper::wallpaper_apply_command(app, id, cycle, time, v);
    });
}

Answer wallpaper_restore(App& app, const Arguments&, const platform::Invocation&) {
    return on_pool(app, [&app]() -> Answer { return wallpaper::wallpaper_restore_command(app); });
}

Answer birthday_play(App& app, const Arguments& args, const platform::Invocation&) {
    auto age = args.optional<std::int32_t>("age");
    if (!age) return std::move(age).take_error();
    // `age` is still an optional here: a call without an age passes the empty value on instead of
    // a number such as 0.
    return on_pool(app, [&app, age = *age]() -> Answer {
        return answer_null(birthdays::run_birthday_celebration(app, true, age));
    });
}

Answer announcement_action(App& app, const Arguments& args, const platform::Invocation& invocation) {
    auto id = args.required<std::string>("id");
    if (!id) return std::move(id).take_error();
    auto action = args.required<std::string>("action");
    if (!action) return std::move(action).take_error();
    // The label is copied into the closure with the other values, so this closure borrows nothing
    // from the invocation.
    return on_pool(app, [&app, id = *id, action = *action, label = invocation.window_label]() -> Answer {
        return answer_null(announcements::announcement_action(app, id, action, label));
    });
}

// One row of the table. `info` is the part that find_command and command_table hand out; `body`
// stays inside this file.
struct Command {
    CommandInfo info;
    Body body;
};

// Builds the rows: name, placement, then the flags for running at once, for every window or for
// stages only. invoke_handler reads the flags but not the placement, so `P::pool` alone moves
// nothing to the pool; the body has to call on_pool itself. A new command needs both to agree, and
// a name of its own.
std::vector<Command> make_commands() {
    using P = Placement;
    // Names the bare `true` in the rows. A body marked this way holds up the thread that delivers
    // the call, so it should be short and must not wait; none of those marked below uses on_pool.
    constexpr bool kAtOnce = true;
    using S = std::string;
    return {
        // The shell.
        {{"get_flags", P::task, kAtOnce}, get_flags},
        {{"open_external", P::task}, open_external},
        {{"quit_app", P::task}, quit_app},
        {{"set_account", P::pool}, set_account_command},
        {{"set_settings", P::pool}, set_settings},
        // Characters and menus.
        {{"add_overlay", P::network}, add_overlay},
        {{"duplicate_overlay", P::pool}, duplicate_overlay},
        {{"remove_all_overlays", P::pool}, remove_all_overlays},
        {{"remove_overlay", P::pool}, remove_overlay},
        {{"replace_overlay_source", P::network}, replace_overlay_source},
        {{"set_all_paused", P::pool}, set_all_paused},
        {{"set_hidden", P::pool}, set_hidden},
        {{"set_mode", P::pool}, set_mode},
        {{"update_overlay", P::pool}, update_overlay},
        // The stage page.
        {{"stage_context_menu", P::task}, stage_context_menu},
        {{"stage_drag_state", P::task, kAtOnce}, stage_drag_state},
        {{"stage_overlay_moved", P::task, kAtOnce}, stage_overlay_moved},
        {{"stage_ready", P::task, kAtOnce}, stage_ready},
        {{"stage_set_hit_rects", P::task, kAtOnce}, stage_set_hit_rects},
        {{"stage_transfer", P::pool}, stage_transfer},
        // Media library and wallpaper.
        {{"cache_remote_file", P::pool}, cache_remote_file},
        {{"delete_local_asset", P::pool}, delete_local_asset},
        {{"import_local_file", P::pool}, import_local_file},
        {{"import_local_frames", P::pool}, import_local_frames},
        {{"list_local_assets", P::task}, list_local_assets},
        {{"update_local_asset", P::task}, update_local_asset},
        {{"wallpaper_apply", P::network}, wallpaper_apply},
        {{"wallpaper_restore", P::pool}, wallpaper_restore},
        // Reminders, birthdays and announcements.
        {{"announcement_action", P::pool}, announcement_action},
        {{"birthday_friend_wished", P::task}, [](App& app, const Arguments& args, const platform::Invocation&) -> Answer {
             auto id = args.required<S>("friendId");
             if (!id) return std::move(id).take_error();
             pals::mark_friend_wished(app, *id);
             return kNull;
         }},
        {{"birthday_pending", P::task, kAtOnce}, [](App& app, const Arguments&, const platform::Invocation& invocation) -> Answer {
             // The answer depends on the calling window's label and is returned as it comes, so
             // birthday_pending must supply finished JSON.
             return birthdays::birthday_pending(app, invocation.window_label);
         }},
        {{"birthday_play", P::pool}, birthday_play},
        {{"birthday_status", P::task, kAtOnce}, [](App& app, const Arguments&, const platform::Invocation&) -> Answer {
             return birthdays::birthday_status(app);
         }},
        {{"break_snooze", P::task, kAtOnce}, [](App& app, const Arguments& args, const platform::Invocation&) -> Answer {
             auto minutes = args.required<double>("minutes");
             if (!minutes) return std::move(minutes).take_error();
             break_snooze(app, *minutes);
             return kNull;
         }},
        {{"clear_reminder_history", P::pool}, [](App& app, const Arguments&, const platform::Invocation&) -> Answer {
             return on_pool(app, [&app]() -> Answer { return answer_null(clear_reminder_history(app)); });
         }},
        {{"delete_reminder", P::pool}, [](App& app, const Arguments& args, const platform::Invocation&) -> Answer {
             auto id = args.required<S>("id");
             if (!id) return std::move(id).take_error();
             return on_pool(app, [&app, id = *id]() -> Answer { return answer_null(delete_reminder(app, id)); });
         }},
        {{"reminder_action", P::pool}, [](App& app, const Arguments& args, const platform::Invocation&) -> Answer {
             auto id = args.required<S>("id");
             if (!id) return std::move(id).take_error();
             auto action = args.required<S>("action");
             if (!action) return std::move(action).take_error();
             auto minutes = args.optional<double>("minutes");
             if (!minutes) return std::move(minutes).take_error();
             // Ids of birthday prompts are handled on the thread already running this body; the
             // others go to the pool. Both ways end in the same reminder_action with the same
             // values, so a change to the arguments has to be made in both.
             if (is_birthday_prompt_id(*id)) return answer_null(reminder_action(app, *id, *action, *minutes));
             return on_pool(app, [&app, id = *id, action = *action, minutes = *minutes]() -> Answer {
                 return answer_null(reminder_action(app, id, action, minutes));
             });
         }},
        {{"save_reminder", P::pool}, [](App& app, const Arguments& args, const platform::Invocation&) -> Answer {
             auto input = args.required<ReminderInput>("reminder");
             if (!input) return std::move(input).take_error();
             return on_pool(app, [&app, input = std::move(input).value()]() -> Answer {
                 auto saved = save_reminder(app, input);
                 if (!saved) return std::move(saved).take_error();
                 // The page gets the reminder as save_reminder returned it, not an echo of its own
                 // input.
                 return json::write_compact(*saved);
             });
         }},
        {{"test_break_reminder", P::pool}, [](App& app, const Arguments& args, const platform::Invocation&) -> Answer {
             auto kind = args.optional<S>("kind");
             if (!kind) return std::move(kind).take_error();
             return on_pool(app, [&app, kind = *kind]() -> Answer { return answer_null(test_break_reminder(app, kind)); });
         }},
        {{"test_reminder", P::pool}, [](App& app, const Arguments& args, const platform::Invocation&) -> Answer {
             auto id = args.required<S>("id");
             if (!id) return std::move(id).take_error();
             return on_pool(app, [&app, id = *id]() -> Answer { return answer_null(test_reminder(app, id)); });
         }},
        // Online services.
        {{"check_for_update", P::network}, [](App& app, const Arguments&, const platform::Invocation&) -> Answer {
             // There is no error branch: whatever the check returns is written as JSON, so only an
             // exception, caught in on_pool, makes this call fail.
             return on_pool(app, [&app]() -> Answer { return json::write_compact(updater::run_update_check(app, true)); });
         }},
        {{"duel_action", P::network}, [](App& app, const Arguments& args, const platform::Invocation&) -> Answer {
             return social_call(args, [&app](const json::Value& input) { return pals::duel_action(app, input); });
         }},
        {{"install_update", P::network}, [](App& app, const Arguments&, const platform::Invocation&) -> Answer {
             // Reports the status of the installation only. The restart is separate: `run` gives
             // the updater a callback that records the new program and asks for the exit.
             return on_pool(app, [&app]() -> Answer { return answer_null(updater::install_update(app)); });
         }},
        {{"pals_refresh", P::task, kAtOnce}, pals_refresh},
        {{"pals_send", P::network}, [](App& app, const Arguments& args, const platform::Invocation&) -> Answer {
             return social_call(args, [&app](const json::Value& input) { return pals::send_pal_message(app, input); });
         }},
        {{"pals_status", P::task, kAtOnce}, [](App& app, const Arguments&, const platform::Invocation&) -> Answer {
             return pals::pals_status(app);
         }},
        {{"track_event", P::task}, track_event},
        // The library window.
        // At once for a stage: its snapshot takes about 0.1 ms with 50 characters, while the
        // hand-off to a task and back to the main thread took most of its round trip with 50
        // walking (about 5 ms at the median), each hand-off a thread waiting its turn.
        {{"get_state", P::task, false, kAtOnce}, get_state},
        {{"open_library", P::pool}, open_library},
    };
}

const std::vector<Command>& commands() {
    // Built on first use, which C++ guarantees happens once even with several threads, and
    // constant from then on. The pointers held by index() rely on these rows never moving.
    static const std::vector<Command> table = make_commands();
    return table;
}

// Name to its entry; exact byte comparison.
const std::map<std::string_view, const Command*>& index() {
    static const auto built = [] {
        std::map<std::string_view, const Command*> map;
        // The map stores pointers to the rows, not copies. `emplace` keeps the first entry for a
        // key, so a second row with the same name would never be reached.
        for (const auto& command : commands()) map.emplace(command.info.name, &command);
        return map;
    }();
    return built;
}

}  // namespace

// Gives a copy of the command's info without running anything; an unknown name gives an empty
// optional.
std::optional<CommandInfo> find_command(std::string_view name) {
    const auto found = index().find(name);
    if (found == index().end()) return std::nullopt;
    return found->second->info;
}

// The infos of all commands without their bodies, in the order of the rows, copied once and then
// shared by reference.
const std::vector<CommandInfo>& command_table() {
    static const std::vector<CommandInfo> infos = [] {
        std::vector<CommandInfo> list;
        for (const auto& command : commands()) list.push_back(command.info);
        return list;
    }();
    return infos;
}

namespace {

// Runs one body and settles its resolver exactly once, by resolve or by reject. Both ways of
// running a command end here, so a body only returns its answer and never touches the resolver.
void answer_call(App& app, const Command& command, platform::Invocation& call) {
    // Only a starting value: the body's answer or the caught exception's text replaces it before
    // it is used.
    Answer answer = make_error("");
    try {
        // Made inside the `try`, so an exception while the arguments are being set up also rejects
        // the call instead of leaving the page without an answer.
        const Arguments args(command.info.name, call);
        answer = command.body(app, args, call);
    } catch (const std::exception& failure) {
        answer = make_error(failure.what());
    }
    if (answer) {
        call.resolver.resolve(std::move(answer).value());
    } else {
        call.resolver.reject(answer.error());
    }
}

}  // namespace

// Returns false for an unknown name and leaves the invocation unmoved and unanswered, so the
// caller must still deal with it. True means the call has been answered or a task has been given
// the job.
bool invoke_handler(App& app, platform::Invocation&& invocation) {
    const auto found = index().find(invocation.command);
    if (found == index().end()) return false;
    const Command* command = found->second;
    // Any window other than the library counts as a stage here. `get_state` from the library
    // therefore goes to a task, while the same call from another window is answered before this
    // function returns.
    if (command->info.at_once || (command->info.at_once_for_stages && invocation.window_label != kLibraryLabel)) {
        answer_call(app, *command, invocation);
        return true;
    }
    // The task can run after this function has returned, so it must own the invocation; a shared
    // pointer also keeps the closure copyable. `command` may stay a plain pointer because the
    // table lives as long as the program.
    auto call = std::make_shared<platform::Invocation>(std::move(invocation));
    // `app` is captured by reference and has to outlive the task; `run` shuts the runtime down
    // before it destroys the App, and that order must stay.
    app.spawn_task([&app, command, call] { answer_call(app, *command, *call); });
    return true;
}

}  // namespace tumbleby
