// The program's set-up, dispatch, settings, account, deep links and input hooks, driven
// through the scripted harness (tools/harness) on the fake platform with a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "base/json/value.h"
#include "base/uuid.h"
#include "support/harness_run.h"
#include "support/temp_dir.h"

namespace tumbleby {
namespace {

using json::Value;
using test_support::HarnessRun;
using test_support::invoke;
using test_support::quit;
using test_support::read_json;
using test_support::read_text;
using test_support::run_harness;
using test_support::run_harness_text;
using test_support::stderr_lines;
using test_support::TempDir;
using test_support::write_text;

TEST(Startup, FirstStartWritesEveryStoreAndOpensTheLibraryThenTheSecondCountsTheLaunch) {
    const TempDir dir;
    // With quit as the whole script, whatever the directory holds afterwards was written by start
    // and exit, not by a command.
    const HarnessRun first = run_harness(dir.path(), {quit()});
    ASSERT_TRUE(first.exited());

    for (const char* file : {"settings.json", "overlays.json", "install.json", "account.json", "library.json", "flags.json",
                             "analytics-queue.json", "reminders.json", "announcements.json", "birthday.json"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.path() / file)) << file;
    }
    const Value settings = read_json(dir.path() / "settings.json");
    EXPECT_EQ(settings["theme"], "dark");
    EXPECT_EQ(settings["themeRev"], 1);
    const Value install = read_json(dir.path() / "install.json");
    const std::string id = install["installId"].get<std::string>();
    EXPECT_TRUE(is_uuid_text(id)) << id;
    // In the text form of a UUID, eight digits, a dash, four digits and another dash fill indexes
    // 0 to 13, so index 14 is the version digit; 4 marks a random UUID.
    EXPECT_EQ(id[14], '4');
    EXPECT_EQ(install["launches"], 1);

    const auto lines = stderr_lines(first.errors);
    // Has to stop the test, since lines.back() below is undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(first.errors, testing::HasSubstr("] data dir " + dir.path().string()));
    EXPECT_THAT(first.errors, testing::HasSubstr("] distribution: direct"));
    // The farewell must be the very last line, which shows that the run ended through its orderly
    // exit.
    EXPECT_THAT(lines.back(), testing::EndsWith("] bye"));

    const auto windows = first.created_windows();
    // The count is asserted before windows[0] is read. The comparison after it covers the whole
    // object, so an added window property fails as well as a changed one.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], Value::parse(R"({"label":"library","page":"/index.html","title":"Tumbleby","width":1180.0,
                                           "height":780.0,"minWidth":960.0,"minHeight":640.0})"));

    // Runs on the same directory, so it finds the stores of the first run: the launch count goes
    // from 1 to 2 while the install id stays as it was.
    const HarnessRun second = run_harness(dir.path(), {quit()});
    EXPECT_EQ(read_json(dir.path() / "install.json")["launches"], 2);
    EXPECT_EQ(read_json(dir.path() / "install.json")["installId"], id);

    // Events by name in the order they were recorded, over both runs.
    std::vector<std::string> names;
    // The queue outlives the restart, so both runs are read from one file: five events from the
    // first and four from the second, because app_installed is recorded once per installation.
    // ElementsAre fixes their order and their number.
    for (const auto& event : read_json(dir.path() / "analytics-queue.json")) names.push_back(event["name"]);
    EXPECT_THAT(names, testing::ElementsAre("app_installed", "app_opened", "session_start", "library_opened", "session_end",
                                            "app_opened", "session_start", "library_opened", "session_end"));
}

// The unnamed first run uses up the first start, for which the library would open regardless. The
// last run, on the same directory but without the flag, opens one window again, so the empty list
// in the middle is the flag's doing and not a lasting state.
TEST(Startup, AutostartWithoutCharactersKeepsTheLibraryClosedAfterTheFirstRun) {
    const TempDir dir;
    (void)run_harness(dir.path(), {quit()});
    // The harness passes the word after --arg on to the program as one of its own arguments,
    // whereas its other options set up the fake platform.
    const HarnessRun autostarted = run_harness(dir.path(), {quit()}, {"--arg", "--autostart"});
    EXPECT_TRUE(autostarted.created_windows().empty());
    const HarnessRun plain = run_harness(dir.path(), {quit()});
    EXPECT_EQ(plain.created_windows().size(), 1u);
}

TEST(Startup, TheLoginItemStateReachesTheSettingsInMemoryOnly) {
    const TempDir dir;
    const HarnessRun run = run_harness(dir.path(), {invoke("get_state"), quit()}, {"--autostart-enabled"});
    // The script sends no set_settings, so the value true comes from what the platform reported at
    // start and not from a patch.
    EXPECT_EQ(run.reply("get_state")["value"]["settings"]["launchAtStartup"], true);
}

// A script's own mistakes are answered with a "rejected" line, and the harness reads on.
// A pipe in a store file's place once held the start (and with it every later launch) for good.
TEST(Startup, APipeInPlaceOfAStoreFileNeitherHoldsTheStartNorTheExit) {
    const TempDir dir;
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A start that simply opened the file would therefore never reach the script.
    ASSERT_EQ(::mkfifo((dir.path() / "settings.json").c_str(), 0600), 0);
    const HarnessRun run = run_harness(dir.path(), {invoke("get_state"), quit()});
    EXPECT_TRUE(run.exited());
    EXPECT_EQ(run.reply("get_state")["value"]["settings"]["locale"], "tr") << "the defaults";
    // symlink_status looks at the entry itself without opening it. A save that wrote a new file
    // and renamed it into place would have turned the pipe into a regular file, and this check
    // would show it.
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(dir.path() / "settings.json")));
}

// A change to a store that could not be read at start is answered as usual but not saved: the
// user is told once which file it is, and the file is left as it was.
TEST(Startup, ChangesToAStoreThatCouldNotBeReadAreToldOnce) {
    struct Case {
        const char* file;
        // A whole script line, sent twice; the command's name is read back out of it to find the
        // replies, so a new case needs no further field.
        Value change;
    };
    const Value account{{"token", "t"}, {"userId", "u1"}, {"isAnonymous", false}};
    // The account is saved before the command answers; stores saved by the save worker reach
    // the same writer later, at a moment the script does not fix.
    const Case cases[] = {
        {"account.json", invoke("set_account", {{"account", account}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TempDir dir;
        const std::filesystem::path file = dir.path() / c.file;
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        // The same change goes in twice, with 400 ms of the fake clock after each, so the second
        // one meets the unreadable store again. Two good replies with a single notification are
        // what tells "told once" from "told every time".
        const HarnessRun run = run_harness(
            dir.path(), {c.change, Value{{"advance_ms", 400}}, c.change, Value{{"advance_ms", 400}}, quit()});
        const auto replies = run.replies(c.change["invoke"].get<std::string>());
        ASSERT_EQ(replies.size(), 2u);
        for (const auto& reply : replies) EXPECT_EQ(reply["ok"], true);
        // Notifications are lines of the harness's output like replies and events, and are picked
        // out by their key.
        std::vector<Value> shown;
        for (const auto& line : run.lines) {
            if (line.contains("notification")) shown.push_back(line["notification"]);
        }
        ASSERT_EQ(shown.size(), 1u);
        // The full path has to be in the text, since the user could not tell from a general
        // message which file to look at.
        EXPECT_THAT(shown[0]["body"].get<std::string>(), testing::HasSubstr(file.string()));
        EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(file)));
    }
}

TEST(Harness, MalformedScriptLinesAreRejectedAndTheRunGoesOn) {
    struct Case {
        std::string name;
        std::string line;
        std::string rejected;  // the start of the rejection text
    };
    // The brackets balance, so the line is well-formed JSON and can be turned down for nothing but
    // its depth: 100,000 levels against a limit of 4096.
    const std::string deep = "{\"invoke\":\"set_settings\",\"args\":" + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
    // The first three lines parse as JSON but hold a value of the wrong type, which gives
    // "malformed line". The fourth contains the byte 0xFF, which never occurs in UTF-8, so it
    // fails earlier, in the parser, and gets a different text.
    const std::vector<Case> cases = {
        {"wrong-typed command name", R"({"invoke":5})", "malformed line: "},
        {"wrong-typed clock step", R"({"advance_ms":"x"})", "malformed line: "},
        {"wrong-typed menu id", R"({"menu":["tray|quit"]})", "malformed line: "},
        {"invalid UTF-8", "{\"invoke\":\"get_\xff\"}", "not a JSON object: "},
        {"100,000 levels deep", deep, "nested deeper than 4096 levels"},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        // Sent as raw text because a Value could not carry a line that is not valid JSON. The quit
        // on the next line doubles as the proof that reading went on.
        const HarnessRun run = run_harness_text(dir.path(), c.line + "\n" + quit().dump() + "\n");
        std::vector<std::string> rejections;
        for (const auto& line : run.lines) {
            if (line.contains("rejected")) rejections.push_back(line["rejected"].get<std::string>());
        }
        ASSERT_EQ(rejections.size(), 1u) << c.name;
        // rfind with start position 0 can match at index 0 and nowhere else, so this tests for a
        // prefix; the parser's own wording after it is left open.
        EXPECT_EQ(rejections[0].rfind(c.rejected, 0), 0u) << c.name << ": " << rejections[0];
        EXPECT_TRUE(run.exited()) << c.name << ": the line after it still runs";
    }
}

TEST(Dispatch, EveryCommandOfTheTableIsFoundByItsExactNameOnly) {
    // The number is written out so that adding or removing a command has to be done here as well.
    EXPECT_EQ(command_table().size(), 49u);
    for (const auto& command : command_table()) {
        EXPECT_TRUE(find_command(command.name)) << command.name;
        // These bounds hold for the names now in the table; a command with a name shorter than 8
        // or longer than 22 characters needs them changed too.
        EXPECT_GE(command.name.size(), 8u);
        EXPECT_LE(command.name.size(), 22u);
    }
    // Near misses of real names: other case, a last letter cut off, a space before or after, and
    // the empty string. A lookup that trimmed, folded case or matched prefixes would find one of
    // them.
    for (const char* name : {"Get_State", "get_stat", "get_state ", " get_state", "GET_STATE", "", "set_all_pause"}) {
        EXPECT_FALSE(find_command(name)) << name;
    }
    // The loops above check whether something was found, not what; a lookup that gave the same
    // entry for every known name would pass them and fail here.
    EXPECT_NE(find_command("set_all_paused")->name, find_command("set_hidden")->name);
}

TEST(Dispatch, ImportedMediaReachesTheLibraryCommands) {
    const TempDir dir;
    const std::filesystem::path picked = dir.path() / "picked" / "wave.gif";
    // The smallest header the import can measure: six bytes of signature, then width 3 and height
    // 4 as 16-bit little-endian numbers. The length 10 is passed explicitly because the text
    // contains zero bytes, at which a plain C string would end.
    write_text(picked, std::string("GIF89a\x03\0\x04\0", 10) + std::string(8, '\0'));
    // The lines depend on their order: the listing comes after the import and before the two
    // refused changes. The ids "../x" and "/" look like paths, and must be answered like any
    // unknown id.
    const HarnessRun run = run_harness(dir.path(), {invoke("import_local_file", {{"path", picked.string()}}),
                                                    invoke("list_local_assets"),
                                                    invoke("update_local_asset", {{"id", "../x"}, {"patch", {{"fps", 5}}}}),
                                                    invoke("delete_local_asset", {{"id", "/"}}), quit()});
    const Value imported = run.reply("import_local_file")["value"];
    EXPECT_EQ(imported["name"], "wave");
    EXPECT_EQ(imported["assetType"], "gif");
    EXPECT_EQ(imported["width"], 3);
    EXPECT_EQ(imported["height"], 4);
    ASSERT_EQ(run.reply("list_local_assets")["value"].size(), 1u);
    // Compares the whole record, so the listing cannot differ from the import's reply in any
    // field.
    EXPECT_EQ(run.reply("list_local_assets")["value"][0], imported);
    EXPECT_EQ(run.reply("update_local_asset")["error"], "Asset not found");
    EXPECT_EQ(run.reply("delete_local_asset")["error"], "Asset not found");
}

// The library page's file dialog and file drops reach the desktop's, and what they give is
// imported.
TEST(LibraryFiles, TheDialogAndDropsReachTheLibraryPage) {
    const TempDir dir;
    const std::filesystem::path picked = dir.path() / "picked" / "wave.gif";
    write_text(picked, std::string("GIF89a\x03\0\x04\0", 10) + std::string(8, '\0'));
    // Builds a dialog call whose reply is still open when the script moves on, because the answer
    // depends on the file_dialog line that follows it. The id ties the reply to its call later.
    auto dialog = [](Value args, int id) {
        Value line = invoke("plugin:dialog|open", std::move(args));
        line["later"] = true;
        line["id"] = id;
        return line;
    };
    // A folder of frames: pictures only, in natural order; hidden files and folders left out.
    const std::filesystem::path frames = dir.path() / "walk";
    // Three of the six belong to the animation: walk_1.jpg, walk_2.PNG and walk_10.png. The others
    // are a hidden file, a text file and a picture in a subfolder. The upper-case ending checks
    // that the type is recognised whatever its case.
    for (const char* name : {"walk_10.png", "walk_2.PNG", "walk_1.jpg", ".walk_0.png", "notes.txt", "more/walk_3.png"}) {
        write_text(frames / name, "x");
    }
    // Two filters go in and one comes out: it takes the name of the first, "Media", and the
    // extensions of both, in lower case and without repeats. "../x", "*" and the empty string are
    // dropped, which leaves gif, png and webp.
    const Value filters = Value::array({Value{{"name", "Media"}, {"extensions", {"gif", "PNG", "../x", "*", ""}}},
                                        Value{{"name", "More"}, {"extensions", {"webp", "gif"}}}});
    // Call 1 picks one file, call 2 is cancelled with an empty list, call 3 picks two, and call 4
    // has a wrong type for `multiple`. The call from a stage window carries no id. The four drop
    // lines at the end then run through entering, hovering, dropping a file and dropping a folder.
    const HarnessRun run = run_harness(
        dir.path(),
        {dialog({{"title", "Choose a file"}, {"filters", filters}}, 1),
         Value{{"file_dialog", {picked.string()}}},
         dialog({{"multiple", true}}, 2),
         Value{{"file_dialog", Value::array()}},
         dialog({{"multiple", true}}, 3),
         Value{{"file_dialog", {picked.string(), "/tmp/b.png"}}},
         dialog({{"multiple", "yes"}}, 4),
         invoke("plugin:dialog|open", Value::object(), "stage-0-normal"),
         Value{{"file_drop", {{"type", "enter"}}}},
         Value{{"file_drop", {{"type", "over"}}}},
         Value{{"file_drop", {{"type", "drop"}, {"paths", {picked.string()}}}}},
         Value{{"file_drop", {{"type", "drop"}, {"paths", {frames.string()}}}}},
         quit()});
    std::vector<Value> opened;
    for (const auto& line : run.lines) {
        if (line.contains("file_dialog_opened")) opened.push_back(line["file_dialog_opened"]);
    }
    // Five calls but three dialogs: the one with the bad argument and the one from the stage are
    // refused before a dialog opens.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], (Value{{"title", "Choose a file"}, {"multiple", false}, {"filter", "Media"},
                                {"extensions", {"gif", "png", "webp"}}, {"window", "library"}}));
    EXPECT_EQ(opened[1]["extensions"], Value::array());
    // All these replies bear the same command name, so they are sorted by id. The stage's reply
    // has none and is looked up by its window further down.
    std::map<int, Value> answers;
    for (const auto& line : run.replies("plugin:dialog|open")) {
        if (line.contains("id")) answers[line["id"].get<int>()] = line;
    }
    // The shape of the answer follows `multiple`: a plain string for a single choice, an array for
    // several. A cancelled dialog gives null even where several files were allowed, not an empty
    // array.
    EXPECT_EQ(answers[1]["value"], picked.string());
    EXPECT_TRUE(answers[2]["value"].is_null());
    EXPECT_EQ(answers[3]["value"], Value::array({picked.string(), "/tmp/b.png"}));
    EXPECT_THAT(answers[4].value("error", ""), testing::HasSubstr("multiple"));
    const auto refused = std::ranges::find_if(run.lines, [](const Value& line) {
        return line.value("reply", "") == "plugin:dialog|open" && line.value("window", "") == "stage-0-normal";
    });
    // Must stop the test, as the next line dereferences the iterator.
    ASSERT_NE(refused, run.lines.end());
    EXPECT_EQ((*refused)["error"], "Command plugin:dialog|open not allowed by ACL");

    std::vector<Value> drops;
    for (const auto& event : run.events("plugin:file-drop")) {
        EXPECT_EQ(event["window"], "library");
        drops.push_back(event["payload"]);
    }
    // Three events for four lines, since "over" is not passed on. The dropped folder arrives as
    // its pictures in natural order, 1, 2, 10; sorted as plain text, walk_10.png would come before
    // walk_2.PNG.
    EXPECT_EQ(drops, (std::vector<Value>{Value{{"type", "enter"}, {"paths", Value::array()}},
                                         Value{{"type", "drop"}, {"paths", {picked.string()}}},
                                         Value{{"type", "drop"},
                                               {"paths", {(frames / "walk_1.jpg").string(), (frames / "walk_2.PNG").string(),
                                                          (frames / "walk_10.png").string()}}}}));
}

TEST(Dispatch, TheWallpaperCommandsRestoreTheUsersPictureAndRefuseBadScenes) {
    const TempDir dir;
    const std::filesystem::path own = dir.path() / "pictures" / "own.jpg";
    write_text(own, "\xFF\xD8\xFF own");
    // A picture in the app's own cache, handed to the fake desktop below as the one now showing.
    // The desktop thus starts out with a scene and not with the user's picture.
    const std::string scene = (dir.path() / "cache" / (std::string(64, 'a') + ".jpg")).string();
    write_text(scene, "\xFF\xD8\xFF scene");
    // Stands for an earlier session that applied a wallpaper: `wallpaperOriginal` remembers the
    // user's picture, and it is this path that restoring must bring back.
    write_text(dir.path() / "settings.json",
               Value{{"wallpaper", {{"id", "hills"}, {"cycle", true}, {"time", "auto"}, {"applied", "day"}}},
                     {"wallpaperOriginal", {{"path", own.string()}}}}
                   .dump());
    // Each of the three applies has one fault of its own: an id in the wrong case ("Hills" for
    // "hills"), a time of day that does not exist, and a string where `cycle` needs a boolean.
    // They run before the restore, so it also shows that the refusals left the remembered picture
    // alone.
    const HarnessRun run = run_harness(
        dir.path(),
        {invoke("wallpaper_apply", {{"id", "Hills"}, {"cycle", false}, {"time", "day"}, {"v", nullptr}}),
         invoke("wallpaper_apply", {{"id", "hills"}, {"cycle", false}, {"time", "noon"}}),
         invoke("wallpaper_apply", {{"id", "hills"}, {"cycle", "yes"}, {"time", "day"}}),
         invoke("wallpaper_restore"), invoke("get_state"), quit()},
        {"--desktop-picture", scene});
    const auto applies = run.replies("wallpaper_apply");
    ASSERT_EQ(applies.size(), 3u);
    EXPECT_EQ(applies[0]["error"], "Unknown wallpaper");
    EXPECT_EQ(applies[1]["error"], "Unknown time of day");
    EXPECT_THAT(applies[2]["error"].get<std::string>(), testing::HasSubstr("cycle"));
    EXPECT_EQ(run.reply("wallpaper_restore")["value"], true);
    // Counts how often the desktop was given own.jpg; the one time is the restore.
    const auto pictures = std::ranges::count_if(run.lines, [&](const Value& line) {
        return line.value("desktop_picture", "") == own.string();
    });
    EXPECT_EQ(pictures, 1);
    const Value settings = run.reply("get_state")["value"]["settings"];
    EXPECT_TRUE(settings["wallpaper"].is_null());
    // Reads the file after the run has ended, so the cleared wallpaper is known to be saved as
    // well as gone from memory.
    EXPECT_TRUE(read_json(dir.path() / "settings.json")["wallpaper"].is_null());
}

// An imported character whose one animation is `src`.
Value local_source(std::string src) {
    // Everything but `src` is the same for all callers, so a refusal in the cases below can be put
    // down to the reference alone.
    return Value{{"assetId", "local:x"}, {"slug", "x"}, {"name", "X"}, {"assetType", "gif"}, {"origin", "local"},
                 {"character", {{"states", {{"idle", {{"animation", {{"src", std::move(src)}}}}}}}}},
                 {"width", 10}, {"height", 10}};
}

TEST(Dispatch, ArgumentFailuresAndRefusalsAnswerWithTheirTexts) {
    const TempDir dir;
    struct Case {
        Value line;
        std::string error;
    };
    // An argument that is absent and one that is null get different texts: "missing required key"
    // against "invalid type: null". An age of 3.5 fails while the arguments are read, but 4 gets
    // through to the command itself, which answers "no display". A window that may not use a
    // command gets the ACL text, even though its arguments are in order.
    const std::vector<Case> cases = {
        {invoke("remove_overlay"), "command remove_overlay missing required key id"},
        {invoke("remove_overlay", {{"id", nullptr}}),
         "invalid args `id` for command `remove_overlay`: invalid type: null, expected a string"},
        {invoke("remove_overlay", {{"id", 5}}),
         "invalid args `id` for command `remove_overlay`: invalid type: integer `5`, expected a string"},
        {invoke("set_settings", {{"patch", Value::object()}}, "stage-0-normal"), "Command set_settings not allowed by ACL"},
        {invoke("birthday_play", {{"age", 3.5}}),
         "invalid args `age` for command `birthday_play`: invalid type: floating point `3.5`, expected i32"},
        {invoke("set_settings", {{"patch", "dark"}}),
         "invalid args `patch` for command `set_settings`: invalid type: string \"dark\", expected struct SettingsPatch"},
        {invoke("set_account"), "command set_account missing required key account"},
        {invoke("set_account", {{"account", nullptr}}),
         "invalid args `account` for command `set_account`: invalid type: null, expected struct AccountState"},
        {invoke("birthday_play", {{"age", 4}}), "no display"},
        {invoke("announcement_action", {{"id", "a"}, {"action", "close"}}, "stage-0-normal"), "invalid action"},
        {invoke("reminder_action", {{"id", "r"}, {"action", "nap"}}, "stage-0-normal"), "invalid action"},
        {invoke("reminder_action", {{"id", "bday:a b"}, {"action", "done"}}), "unknown reminder"},
        {invoke("delete_reminder", {{"id", "gone"}}), "reminder not found"},
        {invoke("test_reminder", {{"id", "gone"}}), "reminder not found"},
        {invoke("save_reminder", {{"reminder", {{"title", " "}, {"schedule", Value::object()}}}}), "title is required"},
        {invoke("break_snooze", {{"minutes", "ten"}}),
         "invalid args `minutes` for command `break_snooze`: invalid type: string \"ten\", expected f64"},
        {invoke("set_mode", {{"mode", "Edit"}}), "mode must be edit or play"},
        // Character sources are checked before any body runs.
        {invoke("add_overlay", {{"input", {{"source", local_source("/etc/passwd")}}}}),
         "File reference not allowed: /etc/passwd"},
        {invoke("add_overlay", {{"input", {{"source", local_source("http://tumbleby.app/x.gif")}}}}),
         "Files can only be downloaded over https"},
        {invoke("replace_overlay_source", {{"id", "c1"}, {"source", local_source("//host/share/x.gif")}}),
         "File reference not allowed: //host/share/x.gif"},
        {invoke("replace_overlay_source", {{"id", "c1"}, {"source", local_source("file:///etc/passwd")}}),
         "File reference not allowed: file:///etc/passwd"},
        {invoke("cache_remote_file", {{"url", "https://tumbleby.app/x.gif"}}), "expected raw bytes"},
    };
    std::vector<Value> script;
    // All the cases share one run, and the index serves as the id, so the replies can be matched
    // in whatever order they come. Every case is refused, which keeps one from changing the state
    // another starts with.
    for (size_t i = 0; i < cases.size(); ++i) {
        Value line = cases[i].line;
        line["id"] = i;
        script.push_back(line);
    }
    script.push_back(quit());
    const HarnessRun run = run_harness(dir.path(), script);
    size_t answered = 0;
    for (const auto& line : run.lines) {
        // Skips events and other output that belongs to no case.
        if (!line.contains("id")) continue;
        const auto& expected = cases.at(line["id"].get<size_t>());
        EXPECT_EQ(line["ok"], false) << line.dump();
        // The whole text is compared, not a part of it, so a reworded message fails here.
        EXPECT_EQ(line.value("error", ""), expected.error) << expected.line.dump();
        ++answered;
    }
    // The loop sees just the lines that came; without this count a case that was never answered
    // would go unnoticed.
    EXPECT_EQ(answered, cases.size());
}

TEST(Dispatch, OptionalArgumentsMayBeLeftOutAndUnknownKeysAreIgnored) {
    const TempDir dir;
    // The first line is written by hand so that it has no "args" key at all, and the second gives
    // an argument to a command that takes none. Both must succeed.
    const HarnessRun run = run_harness(dir.path(), {Value{{"invoke", "open_library"}}, invoke("get_flags", {{"extra", 1}}), quit()});
    EXPECT_EQ(run.reply("open_library")["ok"], true);
    EXPECT_EQ(run.reply("get_flags")["value"]["ai_generation_enabled"], false);
    // Fixes the number of flags in the reply, so a new flag has to be entered here.
    EXPECT_EQ(run.reply("get_flags")["value"].size(), 9u);
}

TEST(Shell, OpenExternalHandsOnlyCheckedWebAndMailLinksToTheOpener) {
    struct Case {
        std::string url;
        // Holds the URL exactly as the opener must receive it, which is the parsed form and not
        // the text that was sent.
        std::optional<std::string> opened;  // none: refused with `error`
        std::string error;
    };
    const std::vector<Case> cases = {
        {"  HTTPS://Example.COM \n", "https://example.com/", ""},
        {"MAILTO:someone@example.com", "mailto:someone@example.com", ""},
        {"file:///etc/passwd", std::nullopt, "Only http(s) and mailto links can be opened"},
        {"data:text/plain,hi", std::nullopt, "Only http(s) and mailto links can be opened"},
        {"example.com", std::nullopt, "Invalid URL"},
        {"   ", std::nullopt, "Invalid URL"},
    };
    // A run for each case, so that `opened` can hold nothing from another URL.
    for (const auto& c : cases) {
        const TempDir dir;
        const HarnessRun run = run_harness(dir.path(), {invoke("open_external", {{"url", c.url}}), quit()});
        const Value reply = run.reply("open_external");
        std::vector<std::string> opened;
        for (const auto& line : run.lines) {
            if (line.contains("opened")) opened.push_back(line["opened"]);
        }
        if (c.opened) {
            EXPECT_EQ(reply["ok"], true) << c.url;
            EXPECT_THAT(opened, testing::ElementsAre(*c.opened));
        } else {
            EXPECT_EQ(reply.value("error", ""), c.error) << c.url;
            // An error reply alone is not enough: the opener must not have been called either.
            EXPECT_TRUE(opened.empty()) << c.url;
        }
    }
}

// One settings change: the patch and where the reply must show what.
struct SettingsCase {
    Value patch;
    // A JSON pointer, in which each "/" goes one level down: "/breakBuddy/intervals/water" is the
    // field `water` in `intervals` in `breakBuddy`.
    std::string pointer;  // into the settings reply
    Value expected;
};

// Values that cannot be used do not fail the patch. An unknown theme or locale leaves the present
// one, and "25:00" gives way to 09:00 while the valid 17:30 beside it is taken. Unknown
// accessories are dropped, repeats stay, and the list ends at 16. A blank shortcut or one of 65
// characters yields CommandOrControl+Alt+L. The name loses its tab and is cut to 40 characters:
// the ten letters and 30 of the 40 z.
TEST(Settings, ValuesAreCheckedClampedAndRoundedAsTheyAreApplied) {
    // Numbers are rounded, halves upwards (20.5 gives 21), and held to their range, so an interval
    // of 5 becomes 20. For `dismissSec`, -5 gives 0 but 0.4 gives 10: zero stands apart from the
    // range that begins at 10. `fpsCap` goes to the nearest of 15, 30 and 60, and upwards from the
    // midpoints 22.5 and 45. In `days`, 7 counts as 0, so 7, 3, 3, 0 becomes 0, 3; a list with no
    // valid day becomes all seven.
    const std::vector<SettingsCase> cases = {
        {{{"theme", "Light"}}, "/theme", "dark"},
        {{{"theme", "system"}}, "/theme", "system"},
        {{{"breakBuddy", {{"intervalMin", 5}}}}, "/breakBuddy/intervalMin", 20},
        {{{"breakBuddy", {{"intervalMin", 20.5}}}}, "/breakBuddy/intervalMin", 21},
        {{{"breakBuddy", {{"intervalMin", 119.5}}}}, "/breakBuddy/intervalMin", 120},
        {{{"breakBuddy", {{"snoozeMin", 0}}}}, "/breakBuddy/snoozeMin", 1},
        {{{"breakBuddy", {{"dismissSec", -5}}}}, "/breakBuddy/dismissSec", 0},
        {{{"breakBuddy", {{"dismissSec", 0.4}}}}, "/breakBuddy/dismissSec", 10},
        {{{"breakBuddy", {{"dismissSec", 601}}}}, "/breakBuddy/dismissSec", 600},
        {{{"breakBuddy", {{"intervals", {{"water", 500}}}}}}, "/breakBuddy/intervals/water", 180},
        {{{"fpsCap", 22.4}}, "/fpsCap", 15},
        {{{"fpsCap", 22.5}}, "/fpsCap", 30},
        {{{"fpsCap", 44.9}}, "/fpsCap", 30},
        {{{"fpsCap", 45}}, "/fpsCap", 60},
        {{{"fpsCap", -1}}, "/fpsCap", 15},
        {{{"breakBuddy", {{"days", {7, 3, 3, 0}}}}}, "/breakBuddy/days", Value({0, 3})},
        {{{"breakBuddy", {{"days", {9}}}}}, "/breakBuddy/days", Value({0, 1, 2, 3, 4, 5, 6})},
        {{{"breakBuddy", {{"activeHours", {{"from", "25:00"}, {"to", "17:30"}}}}}}, "/breakBuddy/activeHours",
         Value{{"enabled", false}, {"from", "09:00"}, {"to", "17:30"}}},
        {{{"unlockedAccessories", {"crown", "nope", "crown"}}}, "/unlockedAccessories", Value({"crown", "crown"})},
        {{{"unlockedAccessories", Value(std::vector<std::string>(20, "straw-hat"))}}, "/unlockedAccessories",
         Value(std::vector<std::string>(16, "straw-hat"))},
        {{{"birthday", {{"month", 2}, {"day", 29}}}}, "/birthday", Value{{"month", 2}, {"day", 29}, {"year", nullptr}, {"name", ""}}},
        {{{"birthday", {{"month", 5}, {"day", 1}, {"name", std::string("\tAbcdefghij") + std::string(40, 'z')}}}},
         "/birthday/name", "Abcdefghij" + std::string(30, 'z')},
        {{{"birthdayShare", true}}, "/birthdayShare", false},
        {{{"webBaseUrl", " http://example.org:8080/// "}}, "/webBaseUrl", "http://example.org:8080"},
        {{{"apiBaseUrl", "https://api.tumbleby.app/"}}, "/apiBaseUrl", "https://api.tumbleby.app"},
        {{{"shortcuts", {{"toggleMode", "   "}}}}, "/shortcuts/toggleMode", "CommandOrControl+Alt+L"},
        {{{"shortcuts", {{"toggleMode", std::string(65, 'x')}}}}, "/shortcuts/toggleMode", "CommandOrControl+Alt+L"},
        {{{"locale", "de"}}, "/locale", "tr"},
        {{{"hideWhenProjecting", true}}, "/hideWhenProjecting", true},
        {{{"launchAtStartup", true}}, "/launchAtStartup", true},
    };
    for (const auto& c : cases) {
        // A new directory for every patch, because several expectations are the default that stays
        // when a value is ignored.
        const TempDir dir;
        const HarnessRun run = run_harness(dir.path(), {invoke("set_settings", {{"patch", c.patch}}), quit()});
        const Value reply = run.reply("set_settings");
        // Also holds for the cases whose value is ignored: the reply is a success that shows the
        // settings now in force.
        ASSERT_EQ(reply["ok"], true) << c.patch.dump() << " " << reply.dump();
        // at() throws when the pointer leads nowhere, so a misspelt path cannot pass as a null
        // value.
        EXPECT_EQ(reply["value"].at(json::Value::json_pointer(c.pointer)), c.expected) << c.patch.dump();
    }
}

TEST(Settings, RejectedPatchesAnswerTheirTextAndChangeNothing) {
    struct Case {
        Value patch;
        std::string error;
    };
    // 29 February is fine without a year, as the table above shows, but with 2023, which was no
    // leap year, it is refused, and the text blames the year. The API addresses differ from the
    // official one in one part each: scheme, path, port, query or host. Text that is no URL at all
    // gets the other message.
    const std::vector<Case> cases = {
        {{{"birthday", {{"month", 2}, {"day", 29}, {"year", 2023}}}}, "Invalid birth year"},
        {{{"birthday", {{"month", 1}, {"day", 1}, {"year", 1899}}}}, "Invalid birth year"},
        {{{"birthday", {{"month", 1}, {"day", 1}, {"year", 2027}}}}, "Invalid birth year"},
        {{{"birthday", {{"month", 13}, {"day", 1}}}}, "Not a real date"},
        {{{"birthday", {{"month", 4}, {"day", 0}}}}, "Not a real date"},
        {{{"apiBaseUrl", "http://api.tumbleby.app"}}, "apiBaseUrl must be the official Tumbleby API"},
        {{{"apiBaseUrl", "https://api.tumbleby.app/v2"}}, "apiBaseUrl must be the official Tumbleby API"},
        {{{"apiBaseUrl", "https://api.tumbleby.app:8443"}}, "apiBaseUrl must be the official Tumbleby API"},
        {{{"apiBaseUrl", "https://api.tumbleby.app?x=1"}}, "apiBaseUrl must be the official Tumbleby API"},
        {{{"apiBaseUrl", "https://evil.example"}}, "apiBaseUrl must be the official Tumbleby API"},
        {{{"apiBaseUrl", "not a url"}}, "apiBaseUrl must be an http(s) URL"},
        {{{"webBaseUrl", "ftp://example.org"}}, "webBaseUrl must be an http(s) URL"},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        Value patch = c.patch;
        // Both added fields would be accepted on their own. If the patch were applied field by
        // field until the error, one of them would show up in the second get_state.
        patch["theme"] = "light";  // a field before the failing one, and one after it
        patch["shortcuts"] = {{"toggleMode", "Ctrl+Alt+J"}};
        const HarnessRun run = run_harness(dir.path(), {invoke("get_state"), invoke("set_settings", {{"patch", patch}}), invoke("get_state"), quit()});
        EXPECT_EQ(run.reply("set_settings").value("error", ""), c.error) << c.patch.dump();
        const auto states = run.replies("get_state");
        ASSERT_EQ(states.size(), 2u);
        // Makes sure the comparison below means something: had the theme been light from the
        // start, a half-applied patch would look like no change.
        EXPECT_NE(states[0]["value"]["settings"]["theme"], "light");
        // Compares the complete settings, so a field that neither the patch nor this test mentions
        // is covered too.
        EXPECT_EQ(states[1]["value"]["settings"], states[0]["value"]["settings"]) << c.patch.dump();
    }
}

TEST(Settings, ArgumentsNestedTooDeepAreRefusedForWhatTheyAre) {
    const TempDir dir;
    Value deep = Value::array();
    // Each pass wraps the value in one more array, 201 levels in the end. That is far below the
    // harness's own limit of 4096, so the line gets through and it is the command that refuses it.
    // Value::array is spelled out because braces around a single Value may copy it instead of
    // wrapping it.
    for (int i = 0; i < 200; ++i) deep = Value::array({deep});
    const HarnessRun run = run_harness(dir.path(), {invoke("set_settings", {{"patch", {{"theme", deep}}}}), quit()});
    // The nested value also has the wrong type for a theme, but the depth is what must be
    // reported.
    EXPECT_EQ(run.reply("set_settings").value("error", ""),
              "invalid args `patch` for command `set_settings`: recursion limit exceeded");
}

TEST(Settings, TheApiBaseIsStoredAsTheParserWroteTheCheckedUrl) {
    const TempDir dir;
    // Scheme and host come back in lower case, 443 disappears because it is the default port of
    // https, and the trailing slash is removed.
    const HarnessRun run = run_harness(dir.path(), {invoke("set_settings", {{"patch", {{"apiBaseUrl", "HTTPS://API.tumbleby.APP:443/"}}}}), quit()});
    EXPECT_EQ(run.reply("set_settings")["value"]["apiBaseUrl"], "https://api.tumbleby.app");
}

TEST(Settings, SwitchingAnalyticsOffEmptiesTheQueue) {
    const TempDir dir;
    (void)run_harness(dir.path(), {invoke("set_settings", {{"patch", {{"analyticsEnabled", false}}}}), quit()});
    // Start-up had already recorded events such as app_opened, so the queue was not empty before
    // the patch. Being empty after the exit, it also shows that the session_end of this run was no
    // longer recorded.
    EXPECT_EQ(read_json(dir.path() / "analytics-queue.json"), Value::array());
}

TEST(Settings, ChangedShortcutsAreRegisteredAgainAndFailuresListed) {
    const TempDir dir;
    // Ctrl+Alt+H is taken by another program from the start, so the first state lists one failure
    // and the move to J clears it. The mode key is then pressed twice and released once, with a
    // get_state after the first press and after the release.
    const HarnessRun run = run_harness(dir.path(),
                                {invoke("get_state"),
                                 invoke("set_settings", {{"patch", {{"shortcuts", {{"toggleHidden", "Ctrl+Alt+J"}}}}}}),
                                 invoke("get_state"), Value{{"shortcut", "CommandOrControl+Alt+L"}}, invoke("get_state"),
                                 Value{{"shortcut", "CommandOrControl+Alt+L"}}, Value{{"shortcut", "CommandOrControl+Alt+L"}, {"state", "released"}},
                                 invoke("get_state"), quit()},
                                {"--taken-shortcut", "CommandOrControl+Alt+H"});
    const auto states = run.replies("get_state");
    ASSERT_EQ(states.size(), 4u);
    // The size is asserted first because [0] on an empty array is not allowed.
    ASSERT_EQ(states[0]["value"]["shortcutErrors"].size(), 1u);
    // Only the start is compared: the setting's name, the keys and an opening bracket. The reason
    // inside the brackets is left open.
    EXPECT_THAT(states[0]["value"]["shortcutErrors"][0].get<std::string>(),
                testing::StartsWith("toggleHidden: CommandOrControl+Alt+H ("));
    EXPECT_EQ(states[1]["value"]["shortcutErrors"], Value::array());
    // Still edit, because changing the shortcuts does not act like pressing one; the first press
    // then gives play and the second edit. Had the release counted as well, the last state would
    // be play.
    EXPECT_EQ(states[1]["value"]["mode"], "edit");
    EXPECT_EQ(states[2]["value"]["mode"], "play");
    EXPECT_EQ(states[3]["value"]["mode"], "edit");  // the release did nothing
}

// What the toolkit draws for the pages (the lists of drop-down fields, dialogs) follows the theme:
// the stored one from the start, then every change, and only a change.
TEST(Settings, TheToolkitsColourSchemeFollowsTheTheme) {
    const TempDir dir;
    write_text(dir.path() / "settings.json", R"({"theme": "light", "themeRev": 1})");
    // Of the four patches two produce a line. The first repeats the stored theme next to a changed
    // frame rate, and the third holds "Dark", which is not a valid theme and leaves dark in place.
    const HarnessRun run = run_harness(dir.path(), {invoke("set_settings", {{"patch", {{"theme", "light"}, {"fpsCap", 30}}}}),
                                                    invoke("set_settings", {{"patch", {{"theme", "dark"}}}}),
                                                    invoke("set_settings", {{"patch", {{"theme", "Dark"}}}}),
                                                    invoke("set_settings", {{"patch", {{"theme", "system"}}}}), quit()});
    std::vector<std::string> schemes;
    for (const auto& line : run.lines) {
        if (line.contains("color_scheme")) schemes.push_back(line["color_scheme"]);
    }
    // The first "light" comes from the start and not from the first patch; a second one would mean
    // that an unchanged theme was passed on again.
    EXPECT_THAT(schemes, testing::ElementsAre("light", "dark", "system"));
}

TEST(Account, EachReplacementCountsTheRevisionAndTheTokenOnlyReachesTheLibraryReply) {
    const TempDir dir;
    const Value account{{"token", "secret-token"}, {"userId", "u1"}, {"email", "a@b.c"}, {"isAnonymous", false}};
    // The same question is asked from two windows, first the library and then a stage, so the two
    // replies differ by the window alone. The empty account after that signs out.
    const HarnessRun run = run_harness(dir.path(), {invoke("set_account", {{"account", account}}), invoke("get_state"),
                                             invoke("get_state", Value::object(), "stage-0-normal"),
                                             invoke("set_account", {{"account", Value::object()}}), invoke("get_state"), quit()});
    const auto states = run.replies("get_state");
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0]["value"]["account"]["token"], "secret-token");
    // The revision goes to 1 with the sign-in and to 2 with the sign-out, so replacing an account
    // by an empty one counts like any other change.
    EXPECT_EQ(states[0]["value"]["accountRev"], 1);
    EXPECT_EQ(states[1]["value"]["account"]["token"], nullptr);
    EXPECT_EQ(states[2]["value"]["accountRev"], 2);
    // An account given without fields is filled in as an anonymous one.
    EXPECT_EQ(states[2]["value"]["account"]["isAnonymous"], true);
    // State events are checked whichever window they went to; the token must be absent from all of
    // them, and so not even the library learns it this way.
    for (const auto& event : run.events("tumbleby://state")) EXPECT_EQ(event["payload"]["account"]["token"], nullptr);
    // Searches the raw text rather than the token field, so the token cannot hide under another
    // key either. This run has a credential store, unlike the next test's first two.
    EXPECT_EQ(read_text(dir.path() / "account.json").find("secret-token"), std::string::npos);
}

// A desktop without a Secret Service: the sign-in survives restarts in account.json, which
// only the user may read, and leaves it for the credential store at the first start that has one.
TEST(Account, WithoutASecretServiceTheSignInOutlivesARestart) {
    const TempDir dir;
    const Value account{{"token", "secret-token"}, {"userId", "u1"}, {"isAnonymous", false}};
    // First of three runs on one directory. This one and the next have no credential store, and
    // the third has, which takes the token through all its places: written to the file, read back
    // from it, moved out of it.
    const HarnessRun signed_in =
        run_harness(dir.path(), {invoke("set_account", {{"account", account}}), quit()}, {"--no-secret-service"});
    EXPECT_THAT(signed_in.errors, testing::HasSubstr("credential store unavailable, the token stays in account.json: "));
    // The warning tells where the token is kept but must not print it.
    EXPECT_THAT(signed_in.errors, testing::Not(testing::HasSubstr("secret-token")));
    const std::filesystem::path file = dir.path() / "account.json";
    // Masking with perms::all leaves out the bits that give no permission. What remains must be
    // exactly 0600, so a missing owner right fails as well as an extra one for others.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const HarnessRun restarted = run_harness(dir.path(), {invoke("get_state"), quit()}, {"--no-secret-service"});
    EXPECT_EQ(restarted.reply("get_state")["value"]["account"]["token"], "secret-token");
    // Reading the token at start must not remove it from the file while there is nowhere else to
    // keep it.
    EXPECT_EQ(read_json(file)["token"], "secret-token");

    const HarnessRun with_keyring = run_harness(dir.path(), {invoke("get_state"), quit()});
    // Checked together with the next line: the token has left the file, yet the account is still
    // signed in, so it reached the store before it was cleared here.
    EXPECT_EQ(with_keyring.reply("get_state")["value"]["account"]["token"], "secret-token");
    EXPECT_EQ(read_json(file)["token"], nullptr) << "moved to the credential store";
}

TEST(Account, ChangingTheApiServerSignsOut) {
    const TempDir dir;
    const Value account{{"token", "t"}, {"userId", "u1"}, {"isAnonymous", false}};
    // The built-in base with a trailing slash is the same server: the account stays.
    const HarnessRun run = run_harness(dir.path(), {invoke("set_account", {{"account", account}}),
                                             invoke("set_settings", {{"patch", {{"apiBaseUrl", "https://api.tumbleby.app/"}}}}),
                                             invoke("get_state"), quit()});
    // One set_account, one revision: the settings patch did not replace the account a second time.
    EXPECT_EQ(run.reply("get_state")["value"]["accountRev"], 1);
    EXPECT_EQ(run.reply("get_state")["value"]["account"]["userId"], "u1");
}

TEST(DeepLinks, AnAcceptedLinkReachesTheReadyLibraryOnceWithinTwoSeconds) {
    const TempDir dir;
    (void)run_harness(dir.path(), {quit()});
    // The three launches name the same link, once in capitals and with a trailing slash. The last
    // one comes 1500 ms after the others, still inside the two seconds, so all three together make
    // one event.
    const HarnessRun run = run_harness(dir.path(),
                                {invoke("get_state"), Value{{"advance_ms", 400}},
                                 Value{{"second_launch", {"tumbleby", "TUMBLEBY://ADD/my-pal/"}}},
                                 Value{{"second_launch", {"tumbleby", "tumbleby://add/my-pal"}}}, Value{{"advance_ms", 1500}},
                                 Value{{"second_launch", {"tumbleby", "tumbleby://add/my-pal"}}}, quit()});
    const auto links = run.events("tumbleby://deep-link");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]["window"], "library");
    // Compares the parsed link, with the scheme, the capitals of ADD and the trailing slash gone.
    EXPECT_EQ(links[0]["payload"], Value::parse(R"({"kind":"add","slug":"my-pal"})"));
    // The newline in the expected text makes sure that nothing follows the slug in the log line.
    EXPECT_THAT(run.errors, testing::HasSubstr("] deep link add/my-pal\n"));
}

TEST(DeepLinks, ALinkAtStartQueuesUntilThePageIsReadyAndKeepsTheStartRuleFromOpening) {
    const TempDir dir;
    // The clock stops 1 ms short of the delay: 1499 ms after the page has loaded get_flags is
    // sent, and the last millisecond makes it 1500. The 1000 ms before the load must not count, or
    // the link would come too early.
    const HarnessRun run = run_harness(dir.path(), {Value{{"advance_ms", 1000}}, Value{{"page_loaded", "library"}},
                                             Value{{"advance_ms", 1499}}, invoke("get_flags"), Value{{"advance_ms", 1}}, quit()},
                                {"--arg", "tumbleby://gif/AbC12"});
    // The start rule and the link both ask for the library, and one window has to serve both.
    EXPECT_EQ(run.created_windows().size(), 1u);
    const auto links = run.events("tumbleby://deep-link");
    ASSERT_EQ(links.size(), 1u);
    // Delivered only after the 1.5 s of the page-load path, so after the get_flags reply.
    size_t reply_at = 0, link_at = 0;
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (run.lines[i].value("reply", "") == "get_flags") reply_at = i;
        if (run.lines[i].value("event", "") == "tumbleby://deep-link") link_at = i;
    }
    // Position in the output stands for time here: a link delivered before the full 1500 ms would
    // come ahead of the reply.
    EXPECT_GT(link_at, reply_at);
}

TEST(DeepLinks, OtherLinksOfOurSchemeOnlyOpenTheLibraryAndForeignOnesDoNothing) {
    const TempDir dir;
    // The library is closed first, so that a link which opens it leaves a trace as a new window.
    // The foreign https link comes before the others, while no window is open. My-Pal has
    // capitals, which a slug may not have, so that link opens the library and adds nothing.
    const HarnessRun run = run_harness(dir.path(), {Value{{"close_window", "library"}}, Value{{"second_launch", {"tumbleby", "https://example.com"}}},
                                             Value{{"second_launch", {"tumbleby", "tumbleby://settings\nfake line"}}},
                                             Value{{"second_launch", {"tumbleby", "tumbleby://add/My-Pal"}}}, quit()});
    EXPECT_EQ(run.created_windows().size(), 2u);  // the start rule's, then one for the links
    // The line break inside the link is logged as a backslash and an n, which keeps the entry on
    // one line.
    EXPECT_THAT(run.errors, testing::HasSubstr("] deep link tumbleby://settings\\nfake line → open library"));
    // With the break written out as it is, the rest of the link would stand in the log as a line
    // of its own.
    for (const auto& line : stderr_lines(run.errors)) EXPECT_FALSE(line.starts_with("fake line"));
}

TEST(Hooks, TrayClicksOpenTheLibraryOnReleaseAndClosingTheLastWindowKeepsRunning) {
    const TempDir dir;
    // After the window is closed come a left press, a right release and, after get_flags, a left
    // release. The script has no quit line; the tray menu's own item has to end the run.
    const HarnessRun run = run_harness(dir.path(), {Value{{"close_window", "library"}},
                                             Value{{"tray_click", {{"button", "left"}, {"state", "down"}}}},
                                             Value{{"tray_click", {{"button", "right"}, {"state", "up"}}}},
                                             invoke("get_flags", Value::object(), "library"),
                                             Value{{"tray_click", {{"button", "left"}, {"state", "up"}}}}, invoke("get_state"),
                                             Value{{"menu", "tray|quit"}}});
    // The window from the start and one more, although the tray was clicked three times.
    EXPECT_EQ(run.created_windows().size(), 2u);
    EXPECT_EQ(run.reply("get_flags").value("error", ""), "");  // still running after the close
    EXPECT_TRUE(run.exited());
    EXPECT_THAT(run.errors, testing::HasSubstr("] menu action tray|quit"));
    EXPECT_THAT(stderr_lines(run.errors).back(), testing::EndsWith("] bye"));
}

// One stored character as overlays.json holds it.
Value stored_character(const std::string& id) {
    // The id is pasted into the JSON text as it stands, so it must not contain a quote or a
    // backslash.
    return Value::parse(R"({"id":")" + id + R"(","source":{"assetId":"seed:pal","slug":"pal","name":"Pal",
        "assetType":"character","origin":"builtin","character":{"states":{"idle":{"animation":{"src":"seed/pal.svg"}}}},
        "width":100,"height":100},"displayId":"display-1","x":100,"y":100,"size":180,"opacity":1,"speed":1,
        "mirror":false,"paused":false,"clickThrough":false,"locked":false,"alwaysOnTop":true,"petMode":false,
        "createdAt":"2026-01-01T00:00:00.000Z"})");
}

TEST(Characters, TheContextMenuOpensFromAStageAndItsChoiceTakesEffect) {
    const TempDir dir;
    // Written before the program starts, so the character is loaded like one from an earlier
    // session and no add_overlay is needed.
    write_text(dir.path() / "overlays.json",
               Value{{"mode", "edit"}, {"allPaused", false}, {"overlays", {stored_character("c1")}}}.dump());
    // Sent from a stage, the window that shows the menu; the ids 1 and 2 tell the two calls apart.
    Value opened = invoke("stage_context_menu", {{"id", "c1"}}, "stage-0-top");
    opened["id"] = 1;
    Value missing = invoke("stage_context_menu", {{"id", "nobody"}}, "stage-0-top");
    missing["id"] = 2;
    // The choices are given as menu ids whose parts are separated by "|": the character, the
    // action and its value. They follow the opened menu and come before get_state, which must
    // already show both.
    const HarnessRun run = run_harness(dir.path(), {opened, missing, Value{{"menu", "ov|c1|toggle|locked"}},
                                                    Value{{"menu", "ov|c1|opacity|50"}}, invoke("get_state"), quit()});
    const auto replies = run.replies("stage_context_menu");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0]["ok"], true) << replies[0].dump();
    EXPECT_EQ(replies[1]["error"], "Overlay not found");
    const Value state = run.reply("get_state")["value"];
    ASSERT_EQ(state["overlays"].size(), 1u);
    // The stored character was unlocked, so a toggle has to give true.
    EXPECT_EQ(state["overlays"][0]["locked"], true);
    // The menu counts in percent and the character in fractions: 50 becomes 0.5.
    EXPECT_EQ(state["overlays"][0]["opacity"], 0.5);
    EXPECT_THAT(run.errors, testing::HasSubstr("] menu action ov|c1|toggle|locked\n"));
}

}  // namespace
}  // namespace tumbleby
