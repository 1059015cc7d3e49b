/*
 * Builds the context menu of one character and pops it up. open_overlay_context_menu copies what
 * the menu needs into a ContextMenuInput under the state lock, then builds the items from that
 * copy after releasing it. Small helpers return the submenus and item lists, sharing an Ids for
 * the id prefix and a Words for the language. Nothing here acts on a choice: the ids carry the
 * action, and the words in them must match those the menu action handler decodes.
 */
#include "menus/context_menu.h"

#include <cmath>

#include "base/text.h"
#include "ops/operations.h"
#include "stage/geometry.h"
#include "stage/stage_table.h"
#include "stage/weather.h"

namespace tumbleby::menus {

namespace {

using platform::check_item;
using platform::menu_item;
using platform::MenuItem;
using platform::separator;
using platform::submenu;

// Counted in characters, not bytes, and without the ellipsis, so a cut title shows 33.
constexpr size_t kTitleChars = 32;

// Labels in both languages; `tr` is picked unless the locale is exactly "en".
struct Words {
    bool turkish;
    std::string operator()(std::string_view en, std::string_view tr) const { return std::string(turkish ? tr : en); }
};

// Builds ids of one character's items.
struct Ids {
    // Ends in a bar: for character a1 it is "ov|a1|", and the action "pet|feed" makes
    // "ov|a1|pet|feed".
    std::string prefix;
    std::string operator()(std::string_view action) const { return prefix + std::string(action); }
};

// Asks only whether the key exists; its value is not looked at. A character that is not a JSON
// object, or has no states object, counts as unable to sleep, which keeps both sleep items out of
// the menu.
bool has_sleep_state(const OverlaySource& source) {
    const json::Value& character = source.character;
    if (!character.is_object()) return false;
    const auto states = character.find("states");
    return states != character.end() && states->is_object() && states->contains("sleep");
}

// The duel travels as a pet action and shares that route to the stage, while the stick fight has
// an action word of its own. The stick fight is offered without conditions, so the list is never
// empty.
std::vector<MenuItem> game_items(const Ids& id, const Words& say, bool duel_partner) {
    std::vector<MenuItem> items;
    if (duel_partner) items.push_back(menu_item(id("pet|duel"), say("Duel the One Next to It ⚔️", "Yanındakiyle Düello ⚔️")));
    items.push_back(menu_item(id("stick"), say("Stick Fight 🥊", "Çöp Adam Savaşı 🥊")));
    return items;
}

// Hats that are not available are left out, even one being worn; in that case neither it nor "No
// Hat" shows a check.
std::vector<MenuItem> hat_items(const Ids& id, const Words& say, const OverlayInstance& overlay,
                                const std::vector<std::string>& unlocked) {
    const auto& worn = overlay.accessories.head;
    std::vector<MenuItem> items;
    items.push_back(check_item(id("acc|head|none"), say("No Hat", "Şapkasız"), !worn.has_value()));
    for (const ops::Hat& hat : ops::hats()) {
        if (!ops::is_hat_available(hat.id, unlocked)) continue;
        items.push_back(check_item(id("acc|head|" + std::string(hat.id)), say(hat.label_en, hat.label_tr),
                                   worn && *worn == hat.id));
    }
    return items;
}

// Offers ways to start a countdown when there is none, and its settings when there is one. The
// three display items act as a choice of one: each compares itself with the stored word, and a
// word outside the three leaves them all unchecked.
MenuItem countdown_submenu(const Ids& id, const Words& say, const std::optional<Countdown>& countdown) {
    if (!countdown) {
        return submenu(say("Add a Countdown", "Geri Sayım Ekle"),
                       {menu_item(id("cd|quick|newyear"), say("To New Year 🎆", "Yeni Yıla 🎆")),
                        menu_item(id("cd|quick|weekend"), say("To the Weekend (Fri 6 PM) 🎉", "Hafta Sonuna (Cuma 18:00) 🎉")),
                        menu_item(id("cd|edit"), say("Payday, Exam, Holiday, Birthday…", "Maaş, Sınav, Tatil, Doğum Günü…"))});
    }
    const std::string& display = countdown->display;
    return submenu(
        say("Countdown", "Geri Sayım"),
        {menu_item(id("cd|edit"), say("Edit…", "Düzenle…")), separator(),
         check_item(id("cd|display|board"), say("Board (days/hrs/min/sec)", "Tabela (gün/saat/dk/sn)"), display == "board"),
         check_item(id("cd|display|badge"), say("Small Badge", "Küçük Rozet"), display == "badge"),
         check_item(id("cd|display|hidden"), say("Hidden (reminders only)", "Gizli (sadece hatırlatma)"), display == "hidden"),
         separator(), check_item(id("cd|remind"), say("Reminders", "Hatırlatmalar"), countdown->remind),
         check_item(id("cd|progress"), say("Progress Bar", "İlerleme Çubuğu"), countdown->progress),
         menu_item(id("cd|off"), say("Remove Countdown", "Geri Sayımı Kaldır"))});
}

struct Choice {
    std::string_view value;  // as the id writes it
    // Compared with the character's present value to place the check. It must agree with the text
    // in `value`, which the handler parses back.
    double number;
    std::string_view en;
    std::string_view tr;
};

// In percent, while the character stores a fraction: choosing "75" comes back as 0.75.
constexpr Choice kOpacities[] = {
    {"100", 100, "Fully Visible", "Tam Görünür"},
    {"75", 75, "Slightly See-through (75%)", "Hafif Saydam (%75)"},
    {"50", 50, "Half See-through (50%)", "Yarı Saydam (%50)"},
    {"25", 25, "Very See-through (25%)", "Çok Saydam (%25)"},
};

// Unlike the opacities, these are stored as written: "1.5" sets a speed of 1.5.
constexpr Choice kSpeeds[] = {
    {"0.5", 0.5, "Slow", "Yavaş"},
    {"1", 1, "Normal", "Normal"},
    {"1.5", 1.5, "Fast", "Hızlı"},
    {"2", 2, "Very Fast", "Çok Hızlı"},
};

// Checks the current size, opacity and speed where they match a listed choice. A value in between,
// such as a custom size of 200, leaves its group without a check.
MenuItem appearance_submenu(const Ids& id, const Words& say, const OverlayInstance& overlay) {
    std::vector<MenuItem> sizes = {
        check_item(id("size|small"), say("Small", "Küçük"), overlay.size == 96),
        check_item(id("size|medium"), say("Medium", "Orta"), overlay.size == 180),
        check_item(id("size|large"), say("Large", "Büyük"), overlay.size == 320),
        separator(),
        menu_item(id("size|custom"), say("Custom Size…", "Kendim Ayarlayayım…")),
    };
    // Compared as a whole percent, so a tiny error in the fraction does not lose the check: 0.5
    // gives 50 and checks "50", while 0.6 gives 60 and checks none.
    const std::int64_t percent = stage::round_to_i64(overlay.opacity * 100);
    std::vector<MenuItem> opacities;
    for (const Choice& choice : kOpacities) {
        opacities.push_back(check_item(id("opacity|" + std::string(choice.value)), say(choice.en, choice.tr),
                                       percent == static_cast<std::int64_t>(choice.number)));
    }
    std::vector<MenuItem> speeds;
    for (const Choice& choice : kSpeeds) {
        // Speeds are doubles, so a small gap is allowed: 1.505 still counts as 1.5, while 1.25
        // matches nothing.
        speeds.push_back(check_item(id("speed|" + std::string(choice.value)), say(choice.en, choice.tr),
                                    std::abs(overlay.speed - choice.number) < 0.01));
    }
    return submenu(say("Appearance", "Görünüm"),
                   {submenu(say("Size", "Boyut"), std::move(sizes)),
                    submenu(say("Transparency", "Saydamlık"), std::move(opacities)),
                    submenu(say("Motion Speed", "Hareket Hızı"), std::move(speeds)), separator(),
                    check_item(id("toggle|mirror"), say("Face the Other Way", "Öbür Yöne Baksın"), overlay.mirror),
                    check_item(id("toggle|paused"), say("Hold Still", "Hareketi Durdur"), overlay.paused)});
}

// The petMode switch appears only where behaviours are supported; the other three are offered to
// characters and decorations alike. A decoration gets different wording for petMode, but the id
// and the stored field are the same.
MenuItem behaviour_submenu(const Ids& id, const Words& say, const OverlayInstance& overlay, bool decor, bool behaviours) {
    std::vector<MenuItem> items;
    if (behaviours) {
        items.push_back(check_item(id("toggle|petMode"),
                                   decor ? say("Sit on Top of Windows", "Pencerelerin Üstüne Otursun")
                                         : say("Roam Freely on Screen", "Ekranda Serbestçe Dolaşsın"),
                                   overlay.pet_mode));
    }
    items.push_back(check_item(id("toggle|alwaysOnTop"), say("Stay in Front of Windows", "Pencerelerin Önünde Dursun"),
                               overlay.always_on_top));
    items.push_back(check_item(id("toggle|locked"), say("Keep It in Place", "Yerinde Sabit Kalsın"), overlay.locked));
    items.push_back(check_item(id("toggle|clickThrough"), say("Let Clicks Pass Through", "Tıklamalar İçinden Geçsin"),
                               overlay.click_through));
    return submenu(say("Behaviour", "Davranış"), std::move(items));
}

}  // namespace

// Only built-in sources are looked up, by slug. An entry without a Turkish name falls back to its
// other name, and a missing or blank entry falls back to the source's own name.
std::string context_menu_title(const OverlaySource& source, bool turkish,
                               const std::map<std::string, assets::CatalogNames>& names) {
    std::string name;
    if (source.origin == "builtin") {
        if (const auto entry = names.find(source.slug); entry != names.end()) {
            name = turkish && !entry->second.name_tr.empty() ? entry->second.name_tr : entry->second.name;
        }
    }
    if (name.empty()) name = source.name;
    // Cutting by characters keeps multi-byte letters such as ş whole. The comparison below uses
    // the uncut name, so one of exactly 32 characters gets no ellipsis.
    std::string title(cut_to_chars(name, kTitleChars));
    if (count_chars(name) > kTitleChars) title += "…";
    if (title.empty()) return "Tumbleby";
    return title;
}

// Copies the character out, since the pointer found here is good only while the caller holds the
// lock.
std::optional<ContextMenuInput> context_menu_input(const CoreState& state, const std::string& id, const CivilTime& today) {
    const OverlayInstance* overlay = stage::find_overlay(state.overlays.overlays, id);
    if (overlay == nullptr) return std::nullopt;
    ContextMenuInput input;
    input.overlay = *overlay;
    input.turkish = state.settings.locale != "en";
    // An opponent must be another character on the same display and in the same layer, reachable
    // by clicks and not a decoration. Whether the character itself is a decoration is not asked
    // here; the builder leaves the game list out for those.
    input.duel_partner = std::ranges::any_of(state.overlays.overlays, [&](const OverlayInstance& other) {
        return other.id != overlay->id && other.display_id == overlay->display_id &&
               other.always_on_top == overlay->always_on_top && !other.click_through && !stage::is_decor_slug(other.source);
    });
    input.unlocked_accessories = state.settings.unlocked_accessories;
    input.season = stage::season_for(stage::weather_kind(state), today);
    input.wears_hats = ops::can_wear_hat(overlay->source);
    return input;
}

// Supplies the built-in catalogue's names to the overload below, which does the work.
platform::Menu build_overlay_context_menu(const ContextMenuInput& input) {
    return build_overlay_context_menu(input, assets::catalog_slug_index());
}

platform::Menu build_overlay_context_menu(const ContextMenuInput& input,
                                          const std::map<std::string, assets::CatalogNames>& names) {
    const OverlayInstance& overlay = input.overlay;
    const Ids id{"ov|" + overlay.id + "|"};
    const Words say{input.turkish};
    const bool decor = stage::is_decor_slug(overlay.source);
    const bool behaviours = ops::supports_behaviors(overlay.source);
    // Feeding, petting and sleep need pet mode to be on now; supporting behaviours is not enough.
    const bool pet_actions = overlay.pet_mode && behaviours && !decor;

    std::vector<MenuItem> items;
    // The title has an id too, but the handler knows no such action, so it changes nothing.
    items.push_back(menu_item(id("title"), context_menu_title(overlay.source, input.turkish, names), false));
    items.push_back(separator());
    if (pet_actions) {
        items.push_back(menu_item(id("pet|feed"), say("Feed 🍪", "Besle 🍪")));
        items.push_back(menu_item(id("pet|pet"), say("Pet ❤", "Sev ❤")));
        if (has_sleep_state(overlay.source)) {
            items.push_back(menu_item(id("pet|sleep"), say("Put to Sleep 💤", "Uyut 💤")));
            items.push_back(menu_item(id("pet|wake"), say("Wake Up ☀️", "Uyandır ☀️")));
        }
        items.push_back(separator());
    }
    // An empty season equals neither word, and spring or summer adds no item. Both items share the
    // action "clean", as only one season can match.
    if (input.season == "winter") items.push_back(menu_item(id("clean"), say("Clear the Snow 🚜", "Karı Temizle 🚜")));
    if (input.season == "autumn") items.push_back(menu_item(id("clean"), say("Sweep the Leaves 🍂", "Yaprakları Süpür 🍂")));
    // A decoration gets no games, hats or countdown, whatever the input says about them.
    if (!decor) {
        items.push_back(submenu(say("Play a Game", "Oyun Oyna"), game_items(id, say, input.duel_partner)));
        if (input.wears_hats) {
            items.push_back(submenu(say("Wear a Hat", "Şapka Tak"), hat_items(id, say, overlay, input.unlocked_accessories)));
        }
        items.push_back(countdown_submenu(id, say, overlay.countdown));
    }
    items.push_back(separator());
    items.push_back(appearance_submenu(id, say, overlay));
    items.push_back(behaviour_submenu(id, say, overlay, decor, behaviours));
    items.push_back(separator());
    items.push_back(menu_item(id("duplicate"), say("Add Another One", "Bir Tane Daha Ekle")));
    items.push_back(menu_item(id("change"), decor ? say("Swap for Another Decoration…", "Başka Süsle Değiştir…")
                                                  : say("Swap for Another Character…", "Başka Karakterle Değiştir…")));
    items.push_back(separator());
    items.push_back(menu_item(id("remove"), say("Remove From Screen", "Ekrandan Kaldır")));
    return platform::Menu{std::move(items)};
}

// Takes the lock twice, briefly: once to copy the input and once to note the opening time. The
// menu is built between the two without it, and an unknown id ends the call before any state is
// changed.
Status open_overlay_context_menu(App& app, const std::string& id, std::string_view window_label) {
    Core& core = core_state(app);
    const LocalTime today = app.clock().time_zone().to_local(app.clock().wall_now());
    std::optional<ContextMenuInput> input;
    {
        auto state = core.lock_state();
        input = context_menu_input(*state, id, today);
    }
    if (!input) return make_error(std::string(ops::kOverlayNotFound));
    const platform::Menu menu = build_overlay_context_menu(*input);
    // Noted before the popup is shown; the action handler clears it when an item of this menu is
    // chosen.
    core.lock_state()->context_menu_opened = app.clock().monotonic_now();
    // The old value is not needed, so the call works as a plain store.
    core.dragging.exchange(false);
    // A desktop without menu support is a null pointer here and becomes an ordinary error.
    platform::Menus* menus = app.desktop().menus;
    if (menus == nullptr) return make_error("menus are not available on this desktop");
    return menus->popup_context_menu_in(menu, window_label);
}

}  // namespace tumbleby::menus
