/*
 * Checks the display-free helpers of the platform layer with tables of inputs and expected
 * outputs, then drives the in-memory fakes the way a test of the program would. With the fakes, a
 * test registers a handler or creates an object, plays the outside world with a call such as
 * press, click or choose, and reads back what was recorded. Those delivering calls return whether
 * somebody was there to receive them. Handlers capture local vectors by reference, so the vectors
 * must be declared first and outlive the calls that fill them.
 */
#include <gtest/gtest.h>

#include "platform/accelerator.h"
#include "platform/fake/credentials.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/menus.h"
#include "platform/fake/shortcuts.h"
#include "platform/fake/single_instance.h"
#include "platform/fake/tray.h"
#include "platform/file_dialog.h"
#include "platform/file_drop.h"
#include "platform/menu.h"
#include "platform/notifications.h"
#include "platform/opener.h"

using namespace tumbleby;
using namespace tumbleby::platform;

TEST(Accelerator, SettingsNotationBecomesTheDesktopNotation) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Output order does not follow input order: Alt+Shift+Control+7 gives Control, Alt, Shift.
    // Modifier names match without regard to case, and letter keys come out in lower case. In
    // Ctrl++ the second plus is the key itself, which GTK calls plus.
    const Case cases[] = {
        {"CommandOrControl+Alt+L", "<Control><Alt>l"},
        {"CmdOrCtrl+Alt+H", "<Control><Alt>h"},
        {"commandorcontrol+ALT+o", "<Control><Alt>o"},
        {"Ctrl+Shift+F12", "<Control><Shift>F12"},
        {"Super+Space", "<Super>space"},
        {"Cmd+Option+PageDown", "<Alt><Super>Page_Down"},
        {"Alt+Shift+Control+7", "<Control><Alt><Shift>7"},
        {"Ctrl++", "<Control>plus"},
        {"Ctrl+Plus", "<Control>plus"},
        {"Ctrl+-", "<Control>minus"},
        {"Shift+Esc", "<Shift>Escape"},
        {"F1", "F1"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_accelerator(c.text);
        ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
        EXPECT_EQ(to_gtk_accelerator(*parsed), c.expected) << c.text;
    }
}

TEST(Accelerator, BadTextsNameWhatIsWrong) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Parts before the last are read as modifiers, so Ctrl+L+K complains about L, not K.
    // Duplicates are found by meaning, not spelling: CommandOrControl after Ctrl is the same
    // modifier twice, and the message quotes the second spelling. F1 and F12 parse, while F0 and
    // F25 lie outside the range.
    const Case cases[] = {
        {"", "empty accelerator"},
        {"Ctrl+Alt", "accelerator `Ctrl+Alt` has no key"},
        {"Ctrl+", "accelerator `Ctrl+` has no key"},
        {"Ctrl++L", "accelerator `Ctrl++L` has an empty part"},
        {"Hyper+L", "unknown modifier `Hyper`"},
        {"Ctrl+Ctrl+L", "modifier `Ctrl` given twice"},
        {"Ctrl+CommandOrControl+L", "modifier `CommandOrControl` given twice"},
        {"Ctrl+Banana", "unknown key `Banana`"},
        {"Ctrl+F25", "unknown key `F25`"},
        {"Ctrl+F0", "unknown key `F0`"},
        {"Ctrl+L+K", "unknown modifier `L`"},
        {"Ctrl+\xC3\xBC", "unknown key `\xC3\xBC`"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_accelerator(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
}

TEST(Menu, FindsItemsInSubmenusButNeverSeparatorsOrSubmenuHeads) {
    Menu menu{{
        menu_item("tray|open", "Open"),
        separator(),
        submenu("Appearance", {submenu("Size", {check_item("ov|1|size|small", "Small", true)})}),
    }};
    const MenuItem* found = find_menu_item(menu, "ov|1|size|small");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->checked);
    EXPECT_EQ(found->kind, MenuItem::Kind::check);
    EXPECT_EQ(find_menu_item(menu, ""), nullptr);
    EXPECT_EQ(find_menu_item(menu, "tray|missing"), nullptr);
}

TEST(FileDialog, ExtensionGlobMatchesAnyLetterCase) {
    EXPECT_EQ(case_insensitive_glob("png"), "*.[pP][nN][gG]");
    EXPECT_EQ(case_insensitive_glob("MP4"), "*.[mM][pP]4");
    // Star and opening bracket are wrapped in brackets of their own, so they match literally: a*[b
    // turns into [aA][*][[][bB] after the dot. Digits have no case and stay bare, as the 4 in MP4
    // does.
    EXPECT_EQ(case_insensitive_glob("a*[b"), "*.[aA][*][[][bB]");
}

TEST(FileDrop, UriListGivesLocalAbsolutePaths) {
    struct Case {
        const char* uri_list;
        std::vector<std::string> paths;
    };
    // A bad entry is dropped by itself: the path with %00 vanishes while ok.png on the next line
    // is kept. The host must be absent or exactly localhost, comments and web links are skipped,
    // and both CRLF and LF end a line. Escapes are decoded, so my%20pal%25.gif becomes my
    // pal%.gif.
    const Case cases[] = {
        {"file:///home/a/cat.gif\r\nfile:///home/a/dog.png\r\n", {"/home/a/cat.gif", "/home/a/dog.png"}},
        {"file:///home/a/my%20pal%25.gif", {"/home/a/my pal%.gif"}},
        {"file://localhost/tmp/x.png\n# comment\n\nhttps://example.com/a.png\n", {"/tmp/x.png"}},
        {"file://otherhost/tmp/x.png", {}},
        {"file://localhostx/tmp/x.png", {}},
        {"FILE:///tmp/%C3%BC.png", {"/tmp/\xC3\xBC.png"}},
        {"file:///tmp/a%00b.png\nfile:///tmp/ok.png", {"/tmp/ok.png"}},
        {"file:///tmp/bad%2", {}},
        {"file:///tmp/bad%zz", {}},
        {"file:relative.png", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(paths_from_uri_list(c.uri_list), c.paths) << c.uri_list;
}

TEST(Notifications, BodyMarkupIsEscaped) {
    // The ampersands of inserted entities must not be escaped again, or a less-than sign would
    // show up as its entity text. Multi-byte UTF-8 passes through unchanged.
    EXPECT_EQ(escape_notification_markup("<b>Tom & \"Jerry\"</b> 'x'"),
              "&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt; &#39;x&#39;");
    EXPECT_EQ(escape_notification_markup("plain \xF0\x9F\x8E\x82"), "plain \xF0\x9F\x8E\x82");
}

TEST(Opener, OnlyWebAndMailLinks) {
    struct Case {
        const char* url;
        bool openable;
    };
    // The scheme has to be a web or mail one; the other rows, even a bare https with no colon, are
    // refused. HTTP in capitals still counts.
    const Case cases[] = {
        {"https://example.com/a?b=1", true}, {"HTTP://example.com", true},
        {"mailto:hi@example.com", true},     {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},      {"tumbleby://add/x", false},
        {"https", false},                    {"", false},
        {"/usr/bin/xterm", false},           {"ftp://example.com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_openable_url(c.url), c.openable) << c.url;
}

TEST(FakeShortcuts, PressAndReleaseReachTheHandlerWhateverTheSpelling) {
    fake::FakeShortcuts shortcuts;
    std::vector<ShortcutState> states;
    ASSERT_TRUE(shortcuts.register_shortcut("CommandOrControl+Alt+L", [&](ShortcutState s) { states.push_back(s); }).ok());
    // Three spellings reach one registration, because shortcuts are compared by the keys they mean
    // and not by their text.
    EXPECT_TRUE(shortcuts.press("Ctrl+Alt+l"));
    EXPECT_TRUE(shortcuts.release("CmdOrCtrl+ALT+L"));
    EXPECT_EQ(states, (std::vector<ShortcutState>{ShortcutState::pressed, ShortcutState::released}));

    auto again = shortcuts.register_shortcut("Ctrl+Alt+L", [](ShortcutState) {});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), kShortcutAlreadyRegistered);

    // Plays another program holding the keys. The refusal differs from the one above, where this
    // program itself had registered the combination.
    shortcuts.take_elsewhere("Ctrl+Alt+H");
    auto taken = shortcuts.register_shortcut("CommandOrControl+Alt+H", [](ShortcutState) {});
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error(), kShortcutTakenElsewhere);

    auto bad = shortcuts.register_shortcut("Ctrl+Nope", [](ShortcutState) {});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "unknown key `Nope`");

    shortcuts.unregister_all();
    EXPECT_FALSE(shortcuts.press("Ctrl+Alt+L"));
    EXPECT_TRUE(shortcuts.registered().empty());
}

TEST(FakeTray, RecordsMenusAndTooltipsAndDeliversClicksToTheLiveIcon) {
    fake::FakeTrayHost host;
    std::vector<TrayClick> clicks;
    TrayOptions options;
    options.id = "tumbleby-tray";
    options.tooltip = "Tumbleby";
    options.menu = Menu{{menu_item("tray|quit", "Quit Tumbleby")}};
    options.on_click = [&](const TrayClick& click) { clicks.push_back(click); };
    auto tray = host.create_tray(std::move(options));
    ASSERT_TRUE(tray.ok());
    ASSERT_TRUE((*tray)->set_tooltip("Tumbleby · Hidden during fullscreen").ok());
    ASSERT_TRUE(host.click("tumbleby-tray", {MouseButton::left, ButtonState::up}));
    EXPECT_EQ(clicks, (std::vector<TrayClick>{{MouseButton::left, ButtonState::up}}));
    auto record = host.record("tumbleby-tray");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->tooltips, (std::vector<std::string>{"Tumbleby", "Tumbleby · Hidden during fullscreen"}));
    // Dropping the owned icon ends it for the host, so the same click that was delivered above now
    // finds no receiver.
    tray->reset();
    EXPECT_FALSE(host.click("tumbleby-tray", {MouseButton::left, ButtonState::up}));

    host.fail_next_create("no tray host");
    auto failed = host.create_tray(TrayOptions{"tumbleby-tray", "", "", {}, {}});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "no tray host");
}

TEST(FakeMenus, ChoiceHandsAnyIdToTheOneHook) {
    fake::FakeMenus menus;
    EXPECT_FALSE(menus.choose("tray|open"));
    std::vector<std::string> ids;
    menus.set_event_hook([&](const std::string& id) { ids.push_back(id); });
    ASSERT_TRUE(menus.popup_context_menu(Menu{{menu_item("ov|7|remove", "Remove From Screen")}}).ok());
    // An empty menu is refused and not recorded, which is why the count at the end is 1.
    EXPECT_FALSE(menus.popup_context_menu(Menu{}).ok());
    EXPECT_TRUE(menus.choose("ov|7|remove"));
    // No menu here showed this id. choose does not look it up, so the hook has to deal with ids it
    // does not know.
    EXPECT_TRUE(menus.choose("unknown|id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"ov|7|remove", "unknown|id"}));
    EXPECT_EQ(menus.context_menus().size(), 1u);
}

TEST(FakeCredentials, NoSuchEntryIsAnAnswerAndFailuresAreErrors) {
    fake::FakeCredentialStore store;
    auto entry = store.open("app.tumbleby.desktop", "account-token:abc");
    ASSERT_TRUE(entry.ok());
    auto missing = (*entry)->get_password();
    ASSERT_TRUE(missing.ok());
    // A missing password is a successful result holding no value; an error would mean the store
    // itself failed. Callers have to test both layers.
    EXPECT_FALSE(missing->has_value());
    auto nothing_deleted = (*entry)->delete_credential();
    ASSERT_TRUE(nothing_deleted.ok());
    EXPECT_FALSE(*nothing_deleted);

    ASSERT_TRUE((*entry)->set_password(R"({"userId":null,"token":"t"})").ok());
    EXPECT_EQ(store.stored("app.tumbleby.desktop", "account-token:abc"), R"({"userId":null,"token":"t"})");

    store.set_failure(fake::CredentialCall::Kind::remove, "the keyring is locked");
    auto failed = (*entry)->delete_credential();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "the keyring is locked");
    // Clears the failure set above; the credential survived the failed removal, so this delete
    // reports true.
    store.set_failure(fake::CredentialCall::Kind::remove, "");
    auto deleted = (*entry)->delete_credential();
    ASSERT_TRUE(deleted.ok());
    EXPECT_TRUE(*deleted);

    EXPECT_FALSE(store.open("", "user").ok());
    using Kind = fake::CredentialCall::Kind;
    std::vector<Kind> kinds;
    for (const auto& call : store.calls()) kinds.push_back(call.kind);
    // Refused and failed calls are logged too: the list holds three removals, one with nothing to
    // remove, one failing and one succeeding, and ends with the refused open.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::open, Kind::get, Kind::remove, Kind::set, Kind::remove, Kind::remove,
                                        Kind::open}));
}

TEST(FakeSingleInstance, SecondLaunchReachesTheHandlerWithItsArguments) {
    fake::FakeSingleInstance instance;
    EXPECT_FALSE(instance.second_launch({{"tumbleby"}, "/"}));
    std::vector<SecondLaunch> launches;
    auto role = instance.claim({{"/usr/bin/tumbleby"}, "/home/a"},
                               [&](const SecondLaunch& launch) { launches.push_back(launch); });
    ASSERT_TRUE(role.ok());
    EXPECT_EQ(*role, InstanceRole::primary);
    EXPECT_TRUE(instance.second_launch({{"/usr/bin/tumbleby", "tumbleby://gif/AbC12"}, "/tmp"}));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].args, (std::vector<std::string>{"/usr/bin/tumbleby", "tumbleby://gif/AbC12"}));
}

TEST(FakeDesktopServices, DropsReachOnlyAWatchedWindowAndDialogsWaitForTheirAnswer) {
    fake::FakeDesktopServices services;
    std::vector<FileDropEvent> drops;
    EXPECT_FALSE(services.watch_file_drops("library", [](const FileDropEvent&) {}).ok());
    services.add_window("library");
    ASSERT_TRUE(services.watch_file_drops("library", [&](const FileDropEvent& e) { drops.push_back(e); }).ok());
    const FileDropEvent drop{FileDropEvent::Kind::drop, 10, 20, {"/home/a/cat.gif"}};
    EXPECT_TRUE(services.drop("library", drop));
    EXPECT_FALSE(services.drop("stage-0", drop));
    EXPECT_EQ(drops, std::vector<FileDropEvent>{drop});

    std::vector<std::vector<std::string>> answers;
    services.file_dialog().open_files({"Add Media", "Media", {"png"}, true, ""},
                                      [&](std::vector<std::string> paths) { answers.push_back(std::move(paths)); });
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(services.fake_file_dialog.opened().size(), 1u);
    EXPECT_TRUE(services.fake_file_dialog.opened()[0].multiple);
    // An empty answer still reaches the callback, as a list with no paths, and uses up the waiting
    // dialog, so the following answer returns false.
    EXPECT_TRUE(services.fake_file_dialog.answer({}));
    EXPECT_FALSE(services.fake_file_dialog.answer({"/x"}));
    EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{}}));

    // The fake filters links instead of taking whatever it is given, and a refused link leaves no
    // entry: opened() lists just the web address, its space kept as given.
    EXPECT_FALSE(services.opener().open_url("file:///etc/passwd").ok());
    ASSERT_TRUE(services.opener().open_url("https://example.com/?q=a b").ok());
    EXPECT_EQ(services.fake_opener.opened(), std::vector<std::string>{"https://example.com/?q=a b"});
}
