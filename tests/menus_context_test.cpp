// A character's context menu as a built model (items, submenus, labels in both languages, ticks,
// what appears when), what it is gathered from, and the command that pops it up, on the fake
// desktop with a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menus/context_menu.h"
#include "support/fake_app.h"

namespace tumbleby::menus {
namespace {

using platform::Menu;
using platform::MenuItem;

// One line an item, submenus indented; ids without the character's "ov|<id>|" prefix.
void render(const std::vector<MenuItem>& items, const std::string& prefix, int depth, std::string& out) {
    for (const MenuItem& item : items) {
        out += std::string(depth * 2, ' ');
        std::string id = item.id;
        // Takes the prefix off so that expected menus stay readable: for c1, "ov|c1|pet|feed"
        // prints as "pet|feed". An id that belongs to another character, or lacks the prefix, gets
        // a loud marker that no expected text contains. Empty ids are left alone.
        if (id.starts_with(prefix)) {
            id.erase(0, prefix.size());
        } else if (!id.empty()) {
            id = "WRONG PREFIX " + id;
        }
        switch (item.kind) {
            case MenuItem::Kind::separator: out += "---"; break;
            case MenuItem::Kind::submenu: out += item.label + " >"; break;
            case MenuItem::Kind::check: out += (item.checked ? "[x] " : "[ ] ") + item.label + " <" + id + ">"; break;
            case MenuItem::Kind::normal: out += item.label + " <" + id + ">"; break;
        }
        // Disabled state and accelerators are printed only when present, so an expected line
        // without them also claims that the item is enabled and has no shortcut.
        if (!item.enabled) out += " (disabled)";
        if (!item.accelerator.empty()) out += " accel " + item.accelerator;
        out += "\n";
        // Children follow their parent one level deeper, two spaces a level. An item without
        // children ends the recursion.
        render(item.children, prefix, depth + 1, out);
    }
}

// Starts the recursive version at depth 0 with the prefix built from the character's id.
std::string render(const Menu& menu, const std::string& overlay_id) {
    std::string out;
    render(menu.items, "ov|" + overlay_id + "|", 0, out);
    return out;
}

// Each entry holds the English name, then the Turkish one. The second has no Turkish name and the
// third an English name above the title's limit, which gives the title test its fallback and its
// cut.
const std::map<std::string, assets::CatalogNames> kNames = {
    {"pal", {"Pal", "Pal"}},
    {"sleepy-cat", {"Sleepy Cat", ""}},
    {"long-one", {"A Catalogue Name Of Exactly 40 Chars!!!!", "Kırk"}},
};

// The stored name differs from the catalogue names, so a title shows which of the two it came
// from. Size 180, opacity 1 and speed 1 are the values behind the ticks on Medium, Fully Visible
// and Normal.
OverlayInstance character(std::string id, std::string slug, std::string origin = "builtin") {
    OverlayInstance overlay;
    overlay.id = std::move(id);
    overlay.source.slug = std::move(slug);
    overlay.source.origin = std::move(origin);
    overlay.source.name = "Source Name";
    overlay.display_id = "display-1";
    overlay.size = 180;
    overlay.opacity = 1;
    overlay.speed = 1;
    overlay.always_on_top = true;
    return overlay;
}

// The display goes in unchecked, so a test can build a board with a value the menu does not offer,
// such as "Board".
Countdown countdown(std::string display, bool progress = false, bool remind = false) {
    Countdown board;
    board.preset = "newyear";
    board.date = "2000-01-01";
    board.time = "00:00";
    board.repeat = "yearly";
    board.display = std::move(display);
    board.progress = progress;
    board.remind = remind;
    return board;
}

// Leaves season, duel partner, hats and unlocked accessories at their defaults. A test switches on
// just what it needs, and the matching items stay out of the menu otherwise.
ContextMenuInput input_for(OverlayInstance overlay, bool turkish = false) {
    ContextMenuInput input;
    input.overlay = std::move(overlay);
    input.turkish = turkish;
    return input;
}

// The gravity behaviour makes the pet actions possible, and the sleep state adds the pair for
// sleeping and waking.
const json::Value kPetWithSleep = json::Value::parse(
    R"({"behaviors":[{"type":"gravity"}],"states":{"idle":{},"sleep":{}}})");

// Shows which input brings which block: pet mode with a behaviour gives the pet actions, and
// wearing hats gives the hat list. Without a duel partner only the stick fight is offered, without
// a countdown the submenu offers to add one, and without a season there is nothing to clean. The
// crown is absent because it has not been unlocked.
TEST(ContextMenu, APlainPetCharacterInEnglish) {
    OverlayInstance pal = character("c1", "pal");
    pal.source.character = kPetWithSleep;
    pal.pet_mode = true;
    ContextMenuInput input = input_for(pal);
    input.wears_hats = true;
    // Compares the whole menu as one text, so an item that is added, lost, moved or renamed fails
    // here, as does a changed id or tick.
    EXPECT_EQ(render(build_overlay_context_menu(input, kNames), "c1"),
              R"(Pal <title> (disabled)
---
Feed 🍪 <pet|feed>
Pet ❤ <pet|pet>
Put to Sleep 💤 <pet|sleep>
Wake Up ☀️ <pet|wake>
---
Play a Game >
  Stick Fight 🥊 <stick>
Wear a Hat >
  [x] No Hat <acc|head|none>
  [ ] Santa Hat 🎅 <acc|head|santa-hat>
  [ ] Snowflake Beanie ❄️ <acc|head|snow-beanie>
  [ ] New Year Party Hat 🎉 <acc|head|party-cone>
  [ ] Reindeer Antlers 🦌 <acc|head|reindeer-antlers>
  [ ] Sakura Crown 🌸 <acc|head|sakura-crown>
  [ ] Straw Hat 👒 <acc|head|straw-hat>
  [ ] Leaf Beret 🍂 <acc|head|autumn-beret>
Add a Countdown >
  To New Year 🎆 <cd|quick|newyear>
  To the Weekend (Fri 6 PM) 🎉 <cd|quick|weekend>
  Payday, Exam, Holiday, Birthday… <cd|edit>
---
Appearance >
  Size >
    [ ] Small <size|small>
    [x] Medium <size|medium>
    [ ] Large <size|large>
    ---
    Custom Size… <size|custom>
  Transparency >
    [x] Fully Visible <opacity|100>
    [ ] Slightly See-through (75%) <opacity|75>
    [ ] Half See-through (50%) <opacity|50>
    [ ] Very See-through (25%) <opacity|25>
  Motion Speed >
    [ ] Slow <speed|0.5>
    [x] Normal <speed|1>
    [ ] Fast <speed|1.5>
    [ ] Very Fast <speed|2>
  ---
  [ ] Face the Other Way <toggle|mirror>
  [ ] Hold Still <toggle|paused>
Behaviour >
  [x] Roam Freely on Screen <toggle|petMode>
  [x] Stay in Front of Windows <toggle|alwaysOnTop>
  [ ] Keep It in Place <toggle|locked>
  [ ] Let Clicks Pass Through <toggle|clickThrough>
---
Add Another One <duplicate>
Swap for Another Character… <change>
---
Remove From Screen <remove>
)");
}

TEST(ContextMenu, ADecorationInTurkishInWinter) {
    OverlayInstance tree = character("d1", "kiraz-agaci");
    tree.source.name = "Kiraz Ağacı";
    tree.pet_mode = true;  // decorations always take part in behaviours, but have no pet actions
    tree.always_on_top = false;
    tree.locked = true;
    tree.mirror = true;
    // 100 is none of the preset sizes 96, 180 and 320, so no size is ticked.
    tree.size = 100;
    // Close values still tick their step: 0.748 is 0.002 away from 75%, and the speed 1.004 is
    // 0.004 away from Normal. The tick test below has the other side, where 0.74 ticks nothing.
    tree.opacity = 0.748;
    tree.speed = 1.004;
    ContextMenuInput input = input_for(tree, true);
    input.season = "winter";
    // A duel partner and hats are both offered here, yet the expected menu has no games, no hats
    // and no countdown: being a decoration outweighs these inputs.
    input.duel_partner = true;
    input.wears_hats = true;
    EXPECT_EQ(render(build_overlay_context_menu(input, kNames), "d1"),
              R"(Kiraz Ağacı <title> (disabled)
---
Karı Temizle 🚜 <clean>
---
Görünüm >
  Boyut >
    [ ] Küçük <size|small>
    [ ] Orta <size|medium>
    [ ] Büyük <size|large>
    ---
    Kendim Ayarlayayım… <size|custom>
  Saydamlık >
    [ ] Tam Görünür <opacity|100>
    [x] Hafif Saydam (%75) <opacity|75>
    [ ] Yarı Saydam (%50) <opacity|50>
    [ ] Çok Saydam (%25) <opacity|25>
  Hareket Hızı >
    [ ] Yavaş <speed|0.5>
    [x] Normal <speed|1>
    [ ] Hızlı <speed|1.5>
    [ ] Çok Hızlı <speed|2>
  ---
  [x] Öbür Yöne Baksın <toggle|mirror>
  [ ] Hareketi Durdur <toggle|paused>
Davranış >
  [x] Pencerelerin Üstüne Otursun <toggle|petMode>
  [ ] Pencerelerin Önünde Dursun <toggle|alwaysOnTop>
  [x] Yerinde Sabit Kalsın <toggle|locked>
  [ ] Tıklamalar İçinden Geçsin <toggle|clickThrough>
---
Bir Tane Daha Ekle <duplicate>
Başka Süsle Değiştir… <change>
---
Ekrandan Kaldır <remove>
)");
}

TEST(ContextMenu, AnImportedCharacterWithACountdownInAutumn) {
    OverlayInstance image = character("c2", "my-image", "local");
    // With the origin local the catalogue is not asked, and with no stored name either, the title
    // falls back to the app's name.
    image.source.name = "";
    // An existing countdown replaces the submenu with quick starts by one that edits the board,
    // where the display is a choice of one and reminders and progress are separate ticks.
    image.countdown = countdown("badge", false, true);
    image.size = 320;
    image.opacity = 0.5;
    image.speed = 2;
    image.click_through = true;
    ContextMenuInput input = input_for(image);
    input.season = "autumn";
    // The duel appears although the character has no pet actions: it depends on the partner, not
    // on pet mode. No character data is set, so the switch for roaming is missing too.
    input.duel_partner = true;
    EXPECT_EQ(render(build_overlay_context_menu(input, kNames), "c2"),
              R"(Tumbleby <title> (disabled)
---
Sweep the Leaves 🍂 <clean>
Play a Game >
  Duel the One Next to It ⚔️ <pet|duel>
  Stick Fight 🥊 <stick>
Countdown >
  Edit… <cd|edit>
  ---
  [ ] Board (days/hrs/min/sec) <cd|display|board>
  [x] Small Badge <cd|display|badge>
  [ ] Hidden (reminders only) <cd|display|hidden>
  ---
  [x] Reminders <cd|remind>
  [ ] Progress Bar <cd|progress>
  Remove Countdown <cd|off>
---
Appearance >
  Size >
    [ ] Small <size|small>
    [ ] Medium <size|medium>
    [x] Large <size|large>
    ---
    Custom Size… <size|custom>
  Transparency >
    [ ] Fully Visible <opacity|100>
    [ ] Slightly See-through (75%) <opacity|75>
    [x] Half See-through (50%) <opacity|50>
    [ ] Very See-through (25%) <opacity|25>
  Motion Speed >
    [ ] Slow <speed|0.5>
    [ ] Normal <speed|1>
    [ ] Fast <speed|1.5>
    [x] Very Fast <speed|2>
  ---
  [ ] Face the Other Way <toggle|mirror>
  [ ] Hold Still <toggle|paused>
Behaviour >
  [x] Stay in Front of Windows <toggle|alwaysOnTop>
  [ ] Keep It in Place <toggle|locked>
  [x] Let Clicks Pass Through <toggle|clickThrough>
---
Add Another One <duplicate>
Swap for Another Character… <change>
---
Remove From Screen <remove>
)");
}

// The title is looked up in steps: the catalogue for a built-in slug, in Turkish if that name is
// not empty and in English otherwise, then the stored name, and at last the app's name. The result
// is cut after that, so catalogue names are shortened as well.
TEST(ContextMenu, TheTitle) {
    struct Case {
        std::string name;
        std::string slug;
        std::string origin;
        std::string source_name;
        bool turkish;
        std::string title;
    };
    const std::string forty = "Forty characters make this name too long";
    const std::string thirty_two = "Thirty-two characters, exactly!!";
    // The cases depend on these lengths, so a retyped name of another length stops the test here
    // instead of quietly moving the boundary. Both names are plain ASCII, where bytes and
    // characters are the same number.
    ASSERT_EQ(forty.size(), 40u);
    ASSERT_EQ(thirty_two.size(), 32u);
    // A title may have 32 characters. A longer one keeps its first 32 and gets an ellipsis, which
    // makes 33, while one of exactly 32 stays whole.
    const std::vector<Case> cases = {
        {"catalogue name, English", "pal", "builtin", "Stored", false, "Pal"},
        {"empty Turkish catalogue name falls back to English", "sleepy-cat", "builtin", "Stored", true, "Sleepy Cat"},
        {"Turkish catalogue name", "long-one", "builtin", "Stored", true, "Kırk"},
        {"long catalogue name cut", "long-one", "builtin", "Stored", false, "A Catalogue Name Of Exactly 40 C…"},
        {"not built in: the catalogue is not asked", "pal", "local", "Stored", false, "Stored"},
        {"not in the catalogue", "unknown", "builtin", "Stored", false, "Stored"},
        {"40 characters", "x", "local", forty, false, forty.substr(0, 32) + "…"},
        {"exactly 32 characters", "x", "local", thirty_two, false, thirty_two},
        {"cut by characters, not bytes", "x", "local", std::string(33, 'a') + "ğ", false, std::string(32, 'a') + "…"},
        {"32 two-byte characters whole", "x", "local", [] {
             // Each of these letters takes two bytes, so the name is 64 bytes long but 32
             // characters. A limit counted in bytes would cut it, perhaps in the middle of a
             // letter.
             std::string s;
             for (int i = 0; i < 32; ++i) s += "ş";
             return s;
         }(), false, [] {
             std::string s;
             for (int i = 0; i < 32; ++i) s += "ş";
             return s;
         }()},
        {"empty", "x", "local", "", true, "Tumbleby"},
    };
    for (const Case& c : cases) {
        OverlaySource source;
        source.slug = c.slug;
        source.origin = c.origin;
        source.name = c.source_name;
        EXPECT_EQ(context_menu_title(source, c.turkish, kNames), c.title) << c.name;
    }
}

// The labels of the checked items of one submenu path.
std::vector<std::string> ticked(const Menu& menu, const std::vector<std::string>& path) {
    // Goes down one submenu for each label of the path, then looks at the direct children only. An
    // empty path would read the top level.
    const std::vector<MenuItem>* items = &menu.items;
    for (const std::string& label : path) {
        auto found = std::ranges::find(*items, label, &MenuItem::label);
        // A missing submenu gives a text of its own, because an empty list already means that
        // nothing is ticked.
        if (found == items->end()) return {"no submenu " + label};
        items = &found->children;
    }
    std::vector<std::string> labels;
    for (const MenuItem& item : *items) {
        if (item.kind == MenuItem::Kind::check && item.checked) labels.push_back(item.label);
    }
    return labels;
}

TEST(ContextMenu, TicksFollowTheCharacterExactly) {
    struct Case {
        std::string name;
        std::function<void(ContextMenuInput&)> change;
        std::vector<std::string> path;
        std::vector<std::string> ticked;
    };
    // The steps allow only a small gap: the speed 0.495 still ticks Slow, which is 0.5, but 1.02
    // does not tick Normal. Sizes get less room, so 180.5 is not Medium, and the countdown display
    // must match in letter case. NaN ticks nothing.
    const std::vector<Case> cases = {
        {"opacity 0.74 ticks none", [](auto& in) { in.overlay.opacity = 0.74; }, {"Appearance", "Transparency"}, {}},
        {"opacity 0.25", [](auto& in) { in.overlay.opacity = 0.25; }, {"Appearance", "Transparency"}, {"Very See-through (25%)"}},
        {"opacity NaN ticks none", [](auto& in) { in.overlay.opacity = std::nan(""); }, {"Appearance", "Transparency"}, {}},
        {"speed 1.02 ticks none", [](auto& in) { in.overlay.speed = 1.02; }, {"Appearance", "Motion Speed"}, {}},
        {"speed 0.495", [](auto& in) { in.overlay.speed = 0.495; }, {"Appearance", "Motion Speed"}, {"Slow"}},
        {"size 96", [](auto& in) { in.overlay.size = 96; }, {"Appearance", "Size"}, {"Small"}},
        {"size 180.5 ticks none", [](auto& in) { in.overlay.size = 180.5; }, {"Appearance", "Size"}, {}},
        {"display \"Board\" ticks none",
         [](auto& in) { in.overlay.countdown = countdown("Board"); },
         {"Countdown"}, {}},
        {"progress on",
         [](auto& in) { in.overlay.countdown = countdown("hidden", true); },
         {"Countdown"}, {"Hidden (reminders only)", "Progress Bar"}},
        {"the locked crown worn but no longer unlocked: left out, nothing ticked",
         [](auto& in) { in.overlay.accessories.head = "crown"; }, {"Wear a Hat"}, {}},
        {"the crown won", [](auto& in) {
             in.overlay.accessories.head = "crown";
             in.unlocked_accessories = {"crown"};
         }, {"Wear a Hat"}, {"Champion Crown 👑"}},
        {"a straw hat", [](auto& in) { in.overlay.accessories.head = "straw-hat"; }, {"Wear a Hat"}, {"Straw Hat 👒"}},
    };
    for (const Case& c : cases) {
        ContextMenuInput input = input_for(character("c1", "pal"));
        // Set for each case, since the hat rows need their submenu to exist; for the other rows it
        // changes nothing they look at.
        input.wears_hats = true;
        c.change(input);
        EXPECT_EQ(ticked(build_overlay_context_menu(input, kNames), c.path), c.ticked) << c.name;
    }

    // The tick table cannot tell a crown that is missing from one that is there without a tick, as
    // both give an empty list. So the item is searched for by its id, first locked and then
    // unlocked.
    ContextMenuInput crown = input_for(character("c1", "pal"));
    crown.wears_hats = true;
    crown.overlay.accessories.head = "crown";
    EXPECT_EQ(platform::find_menu_item(build_overlay_context_menu(crown, kNames), "ov|c1|acc|head|crown"), nullptr);
    crown.unlocked_accessories = {"crown"};
    EXPECT_NE(platform::find_menu_item(build_overlay_context_menu(crown, kNames), "ov|c1|acc|head|crown"), nullptr);
}

// The top-level labels, separators as "-".
std::vector<std::string> top_labels(const Menu& menu) {
    // Keeps the separators, so a comparison also covers how the items are grouped.
    std::vector<std::string> labels;
    for (const MenuItem& item : menu.items) labels.push_back(item.kind == MenuItem::Kind::separator ? "-" : item.label);
    return labels;
}

TEST(ContextMenu, WhatAppearsWhen) {
    using testing::Contains;
    using testing::Not;
    // Pet mode on without a sleep state: feeding and petting only.
    OverlayInstance pet = character("c1", "pal");
    // The states hold no sleep entry, so the pair for sleeping and waking has to go while feeding
    // and petting stay.
    pet.source.character = json::Value::parse(R"({"behaviors":[{"type":"gravity"}],"states":{"idle":{}}})");
    pet.pet_mode = true;
    EXPECT_THAT(top_labels(build_overlay_context_menu(input_for(pet), kNames)),
                testing::ElementsAre("Pal", "-", "Feed 🍪", "Pet ❤", "-", "Play a Game", "Add a Countdown", "-",
                                     "Appearance", "Behaviour", "-", "Add Another One", "Swap for Another Character…",
                                     "-", "Remove From Screen"));
    // Pet mode on but every behaviour switched off: no pet actions, no pet-mode switch.
    pet.source.character = json::Value::parse(R"({"behaviors":[{"type":"gravity","enabled":false}],"states":{"sleep":{}}})");
    // Pet mode is still true from above and the sleep state is back, so the disabled behaviour is
    // the only thing left that can remove the pet actions and the switch.
    const Menu off = build_overlay_context_menu(input_for(pet), kNames);
    EXPECT_THAT(top_labels(off), Not(Contains("Feed 🍪")));
    EXPECT_EQ(platform::find_menu_item(off, "ov|c1|toggle|petMode"), nullptr);
    // No hats submenu unless the character can wear one.
    EXPECT_THAT(top_labels(off), Not(Contains("Wear a Hat")));
    // Spring and summer have nothing to clean.
    for (const char* season : {"spring", "summer"}) {
        // A new input for each season; winter and autumn, which do have something to clean, are
        // covered by the full menus above.
        ContextMenuInput input = input_for(character("c1", "pal"));
        input.season = season;
        EXPECT_EQ(platform::find_menu_item(build_overlay_context_menu(input, kNames), "ov|c1|clean"), nullptr) << season;
    }
    // Every item but the title is enabled, submenus too.
    const Menu plain = build_overlay_context_menu(input_for(character("c1", "pal")), kNames);
    // Declared as a std::function because the lambda calls itself for the children, which it could
    // not do under a name declared with auto.
    std::function<void(const std::vector<MenuItem>&)> all_enabled = [&](const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            if (item.id != "ov|c1|title") {
                EXPECT_TRUE(item.enabled) << item.label;
            }
            all_enabled(item.children);
        }
    };
    all_enabled(plain.items);
}

TEST(ContextMenu, TheInputIsGatheredFromTheState) {
    CoreState state;
    state.settings.locale = "en";
    state.settings.weather = "autumn";
    state.settings.unlocked_accessories = {"crown"};
    // Builds a neighbour that differs from character a in exactly the properties a case names.
    // Character a itself stands on display-1, on the top layer.
    auto other = [](std::string id, std::string display, bool top, bool click_through, std::string slug = "pal") {
        OverlayInstance overlay = character(std::move(id), std::move(slug));
        overlay.display_id = std::move(display);
        overlay.always_on_top = top;
        overlay.click_through = click_through;
        return overlay;
    };
    const CivilTime today{2026, 10, 1};
    struct Case {
        std::string name;
        std::vector<OverlayInstance> others;
        bool partner;
    };
    // A duel partner must share display and layer, must take clicks and must not be a decoration,
    // and one such neighbour among several is enough. The first case shows that a character is not
    // its own partner.
    const std::vector<Case> cases = {
        {"alone", {}, false},
        {"same display and layer", {other("b", "display-1", true, false)}, true},
        {"other layer", {other("b", "display-1", false, false)}, false},
        {"other display", {other("b", "display-2", true, false)}, false},
        {"click-through", {other("b", "display-1", true, true)}, false},
        {"a decoration", {other("b", "display-1", true, false, "torii")}, false},
        {"one of several", {other("b", "display-2", true, false), other("c", "display-1", true, false)}, true},
    };
    for (const Case& c : cases) {
        state.overlays.overlays = {character("a", "pal")};
        state.overlays.overlays.insert(state.overlays.overlays.end(), c.others.begin(), c.others.end());
        const auto input = context_menu_input(state, "a", today);
        ASSERT_TRUE(input) << c.name;
        EXPECT_EQ(input->duel_partner, c.partner) << c.name;
        EXPECT_EQ(input->overlay, state.overlays.overlays[0]) << c.name;
        EXPECT_FALSE(input->turkish) << c.name;
        // The season was chosen in the settings, so it is taken from there and not from the date.
        EXPECT_EQ(input->season, std::optional<std::string>("autumn")) << c.name;
        EXPECT_EQ(input->unlocked_accessories, std::vector<std::string>{"crown"}) << c.name;
    }
    // An unknown id gives an empty result, not a menu for some other character.
    EXPECT_FALSE(context_menu_input(state, "nobody", today));

    // Plain "en" gave English above, while "en-GB" counts as Turkish here, so the locale is not
    // matched by its first letters.
    state.settings.locale = "en-GB";
    state.settings.weather = "auto";
    // With weather on auto the date passed in decides: 20 December gives winter.
    const auto turkish = context_menu_input(state, "a", CivilTime{2026, 12, 20});
    EXPECT_TRUE(turkish->turkish);
    EXPECT_EQ(turkish->season, std::optional<std::string>("winter"));
    // The flag outranks the setting and the date, so the same December day now has no season.
    // Until this line the flag was missing, which counted as enabled.
    state.flags["weather_enabled"] = false;
    EXPECT_EQ(context_menu_input(state, "a", CivilTime{2026, 12, 20})->season, std::nullopt);
}

struct ContextMenuCommandTest : ::testing::Test, test_support::FakeApp {
    void SetUp() override {
        auto state = core().lock_state();
        state->settings.locale = "en";
        state->overlays.overlays = {character("c1", "pal")};
    }
};

TEST_F(ContextMenuCommandTest, PopsUpInTheCallingWindowAndEndsTheDrag) {
    // A drag is marked as running first, so the check at the end proves that opening the menu
    // ended it.
    core().dragging.exchange(true);
    ASSERT_TRUE(open_overlay_context_menu(*app, "c1", "stage-0-top"));
    ASSERT_EQ(services.fake_menus.context_menus().size(), 1u);
    EXPECT_EQ(services.fake_menus.context_menu_windows(), std::vector<std::string>{"stage-0-top"});
    EXPECT_EQ(services.fake_menus.context_menus()[0].items[0].label, "Pal");
    // The fake clock does not move between the call and this check, so the stored time can be
    // compared for equality.
    EXPECT_EQ(core().lock_state()->context_menu_opened, clock.monotonic_now());
    EXPECT_FALSE(core().dragging.load());
}

TEST_F(ContextMenuCommandTest, FailuresAndWhatTheyLeave) {
    core().dragging.exchange(true);
    // The character is looked up before anything is touched, so after this failure the drag still
    // runs and no opening time is stored.
    auto missing = open_overlay_context_menu(*app, "nobody", "stage-0-top");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Overlay not found");
    EXPECT_TRUE(core().dragging.load());
    EXPECT_FALSE(core().lock_state()->context_menu_opened);

    // The drag is still marked as running from the first half, so its end can only come from this
    // second call. The window error reaches the caller unchanged.
    services.fake_menus.fail_next_popup("no window stage-0-top");
    auto refused = open_overlay_context_menu(*app, "c1", "stage-0-top");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no window stage-0-top");
    EXPECT_FALSE(core().dragging.load());  // cleared before the pop-up was tried
    // The fake does not list a pop-up that was refused, and the missing character never got as far
    // as opening one.
    EXPECT_TRUE(services.fake_menus.context_menus().empty());
}

}  // namespace
}  // namespace tumbleby::menus
