// The platform's and the framework's strings in the user's language: the
// window menu and the message box show the catalogs' translations, drawn
// from UTF-8 with the system font; the translation's mnemonic letters
// choose the items, and the menu is as wide as its longest item.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "chrome_probe.h"
#include "framework/exceptions.h"
#include "headless_session.h"
#include "platform/api/language_api.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/utf8.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"
#include "platform/chrome/menu_text.h"
#include "platform/chrome/system_menu.h"
#include "platform/core/language.h"
#include "platform/gfx/font.h"
#include "platform/core/desktop_colors.h"
#include "platform/gfx/system_colors.h"
#include "test_window.h"

using namespace testing_support;
using platform::Bitmap;
using platform::Pixel;

namespace {

constexpr const char* kFrameworkDomain = "kelvaro-framework";

// The user's language for one test, with the build's catalogs, and English
// again afterwards.
class UserLanguage {
public:
    explicit UserLanguage(platform::Desktop& desktop, const char* language)
        : lang_("LANG", "C.UTF-8"), lcAll_("LC_ALL", nullptr), language_("LANGUAGE", language)
    {
        desktop.setLocaleDirectory(KELVARO_LOCALE_BUILD_DIR);
        platform::UseUserLocale();
        platform::BindTextDomain(kFrameworkDomain);
    }
    ~UserLanguage() = default;
    UserLanguage(const UserLanguage&) = delete;
    UserLanguage& operator=(const UserLanguage&) = delete;

private:
    ScopedEnv lang_;
    ScopedEnv lcAll_;
    ScopedEnv language_;
};

// The pixels of `ink` in `r` of `b`, cropped to their bounding box: text
// compared wherever the layout put it.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<bool> bits;
    bool operator==(const InkMask&) const = default;
};

InkMask MaskOf(const Bitmap& b, RECT r, Pixel ink)
{
    r = platform::Intersect(r, b.bounds());
    RECT box{r.right, r.bottom, r.left, r.top};
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) {
            if (b.at(x, y) == ink)
                box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
        }
    }
    InkMask mask;
    if (box.left >= box.right)
        return mask;
    mask.width = platform::Width(box);
    mask.height = platform::Height(box);
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x)
            mask.bits.push_back(b.at(x, y) == ink);
    return mask;
}

// `text` (UTF-8) as the system font draws it, optionally with the line under
// one letter that marks a mnemonic.
InkMask Expected(const std::string& text, std::optional<platform::MenuText> underline = std::nullopt)
{
    const platform::BitmapFont& font = platform::SystemFont();
    const Pixel paper = platform::SysPixel(COLOR_MENU);
    const Pixel ink = platform::SysPixel(COLOR_MENUTEXT);
    Bitmap b(font.textWidthUtf8(text) + 4, font.height() + 4, paper);
    font.drawTextUtf8(b, 2, 2, text, ink, std::nullopt, b.bounds());
    if (underline && underline->mnemonic != 0) {
        const platform::Glyph& g = font.glyphFor(underline->mnemonic);
        const int left = 2 + font.textWidthUtf8(text.substr(0, underline->mnemonicAt)) + g.left;
        for (int x = left; x < left + g.width; ++x)
            b.at(x, 2 + font.ascent() + 1) = ink;
    }
    return MaskOf(b, b.bounds(), ink);
}

// ---------------------------------------------------------------------------
// The window menu.

struct MenuLanguage {
    const char* language;
    // The items as the catalog has them, in the menu's order, separator left out.
    std::vector<std::string> items;
};

const MenuLanguage kMenuLanguages[] = {
    {"de",
     {"&Wiederherstellen", "&Verschieben", "&Größe ändern", "Mi&nimieren", "Ma&ximieren", "&Schließen\tAlt+F4"}},
    {"ru", {"&Восстановить", "&Переместить", "&Размер", "&Свернуть", "Р&азвернуть", "&Закрыть\tAlt+F4"}},
    {"fr", {"&Restaurer", "&Déplacer", "&Taille", "Réd&uire", "&Agrandir", "&Fermer\tAlt+F4"}},
};

constexpr UINT kCommands[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};

// A captioned window at (100, 100), 200 x 120, with its menu opened by a
// right click on the caption, so that no item is highlighted.
struct OpenMenu {
    Bitmap screen;
    RECT window{};
    std::vector<RECT> items;  // in kCommands' order, menu window coordinates
};

OpenMenu ShowMenu(HeadlessSession& session, int show = SW_SHOWNORMAL)
{
    HWND owner = CreateTestWindow({"StringsMenuOwner", &DefWindowProcA, RECT{100, 100, 300, 220}});
    ShowWindow(owner, show);
    session.backend().click(ms(0), kMainSurface, POINT{100, 12}, platform::PointerButton::Right);
    OpenMenu open;
    session.backend().at(ms(10), [&] {
        HWND menu = seams::OpenSystemMenu();
        ASSERT_NE(menu, nullptr);
        GetWindowRect(menu, &open.window);
        open.screen = session.backend().surface(session.desktop().find(menu)->surface())->screen;
        for (UINT command : kCommands)
            open.items.push_back(seams::SystemMenuItemRect(command));
        PostQuitMessage(0);
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return open;
}

void PrintTo(const MenuLanguage& c, std::ostream* os) { *os << c.language; }

class TranslatedMenu : public ::testing::TestWithParam<MenuLanguage> {};

TEST_P(TranslatedMenu, ShowsTheCatalogsItemsUnderlinedAndWholeOnAWideEnoughMenu)
{
    HeadlessSession session;
    UserLanguage language(session.desktop(), GetParam().language);
    const OpenMenu open = ShowMenu(session);
    ASSERT_EQ(open.items.size(), GetParam().items.size());
    const platform::BitmapFont& font = platform::SystemFont();
    const Pixel ink = platform::SysPixel(COLOR_MENUTEXT);

    int widestLabel = 0;
    for (std::size_t i = 0; i < open.items.size(); ++i) {
        const platform::MenuText text = platform::ParseMenuText(GetParam().items[i]);
        SCOPED_TRACE(text.label);
        widestLabel = std::max(widestLabel, font.textWidthUtf8(text.label));
        const RECT& item = open.items[i];
        if (kCommands[i] == SC_RESTORE)
            continue;  // greyed in a normal window: embossed, not in the menu's ink
        // The label and its underline, left of where any shortcut could start.
        const RECT labelPart{item.left, item.top, item.left + 16 + font.textWidthUtf8(text.label) + 2, item.bottom};
        EXPECT_EQ(MaskOf(open.screen, labelPart, ink), Expected(text.label, text));
        if (!text.accelerator.empty()) {
            const RECT rest{labelPart.right, item.top, item.right, item.bottom};
            EXPECT_EQ(MaskOf(open.screen, rest, ink), Expected(text.accelerator));
        }
    }
    // Wide enough: the longest label and the shortcut fit with the margins
    // and the gap between them, whatever the language.
    const platform::MenuText close = platform::ParseMenuText(GetParam().items.back());
    const LONG itemWidth = platform::Width(open.items.back());
    EXPECT_GE(itemWidth, 16 + widestLabel + 24 + font.textWidthUtf8(close.accelerator) + 16);
    EXPECT_EQ(platform::Width(open.window), itemWidth + 6);
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedMenu, ::testing::ValuesIn(kMenuLanguages),
                         [](const auto& info) { return std::string(info.param.language); });

TEST(TranslatedMenuWidth, FollowsTheLongestItemOfTheLanguage)
{
    LONG english = 0;
    {
        HeadlessSession session;
        english = platform::Width(ShowMenu(session).window);
    }
    HeadlessSession session;
    UserLanguage language(session.desktop(), "de");
    // "Wiederherstellen" is longer than any English item.
    EXPECT_GT(platform::Width(ShowMenu(session).window), english + 20);
}

// One key pressed while the menu is open: what it types, and its code.
struct MnemonicCase {
    const char* name;
    const char* language;
    int show;
    UINT virtualKey;
    char32_t character;
    UINT expected;  // 0: nothing is chosen and the menu stays open
};

const MnemonicCase kMnemonics[] = {
    {"GermanG", "de", SW_SHOWNORMAL, 'G', U'g', SC_SIZE},
    {"GermanX", "de", SW_SHOWNORMAL, 'X', U'x', SC_MAXIMIZE},
    {"GermanWOnRestoreInAMaximizedWindow", "de", SW_SHOWMAXIMIZED, 'W', U'w', SC_RESTORE},
    // The English letter of Move means nothing in German.
    {"GermanMIsNoLongerMove", "de", SW_SHOWNORMAL, 'M', U'm', 0},
    {"FrenchUReduces", "fr", SW_SHOWNORMAL, 'U', U'u', SC_MINIMIZE},
    {"RussianEr", "ru", SW_SHOWNORMAL, 0, U'р', SC_SIZE},
    {"RussianCapitalZe", "ru", SW_SHOWNORMAL, 0, U'З', SC_CLOSE},
    {"RussianA", "ru", SW_SHOWNORMAL, 0, U'а', SC_MAXIMIZE},
    // The Latin letter that shares the key of a Cyrillic one on a Russian
    // keyboard chooses nothing by itself.
    {"RussianLatinHDoesNothing", "ru", SW_SHOWNORMAL, 'H', U'h', 0},
    {"SwedishRingedA", "sv", SW_SHOWMAXIMIZED, 0, U'å', SC_RESTORE},
    {"PolishE", "pl", SW_SHOWNORMAL, 'E', U'e', SC_MOVE},
};

std::vector<UINT> g_commands;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND) {
        const UINT code = static_cast<UINT>(wParam & 0xFFF0);
        if (code != SC_KEYMENU && code != SC_MOUSEMENU)
            g_commands.push_back(code);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void PrintTo(const MnemonicCase& c, std::ostream* os) { *os << c.name; }

class TranslatedMnemonic : public ::testing::TestWithParam<MnemonicCase> {};

TEST_P(TranslatedMnemonic, TheTranslationsLetterChoosesItsItem)
{
    const MnemonicCase& c = GetParam();
    g_commands.clear();
    HeadlessSession session;
    UserLanguage language(session.desktop(), c.language);
    HWND owner = CreateTestWindow({"StringsMnemonicOwner", &RecordingProc, RECT{100, 100, 300, 220}});
    ShowWindow(owner, c.show);
    session.backend().key(ms(0), kMainSurface, VK_SPACE, platform::kAlt);
    session.backend().typeKey(ms(10), kMainSurface, c.virtualKey, c.character);
    bool stillOpen = false;
    session.backend().at(ms(20), [&] {
        stillOpen = seams::OpenSystemMenu() != nullptr;
        PostQuitMessage(0);
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);

    EXPECT_EQ(g_commands, c.expected ? std::vector<UINT>{c.expected} : std::vector<UINT>{});
    EXPECT_EQ(stillOpen, c.expected == 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedMnemonic, ::testing::ValuesIn(kMnemonics),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The message box, as the framework reports a resource failure.

struct BoxLanguage {
    const char* language;
    const char* text;
    const char* button;
};

const BoxLanguage kBoxLanguages[] = {
    {"de", "Eine erforderliche Ressource war nicht verfügbar.", "OK"},
    {"ru", "Требуемый ресурс был недоступен.", "ОК"},
    {"es", "Un recurso necesario no estaba disponible.", "Aceptar"},
    {"", "A required resource was unavailable.", "OK"},
};

void PrintTo(const BoxLanguage& c, std::ostream* os) { *os << (*c.language ? c.language : "English"); }

class TranslatedBox : public ::testing::TestWithParam<BoxLanguage> {};

TEST_P(TranslatedBox, TheFrameworksReportAndTheButtonSpeakTheLanguage)
{
    const BoxLanguage& c = GetParam();
    HeadlessSession session;
    UserLanguage language(session.desktop(), c.language);
    HWND owner = CreateTestWindow({"StringsBoxOwner", &DefWindowProcA, RECT{100, 100, 400, 300}});
    ShowWindow(owner, SW_SHOWNORMAL);

    std::string shownText;
    Bitmap screen;
    RECT client{};
    session.backend().at(ms(10), [] {
        CResourceException e;
        e.m_bAutoDelete = FALSE;
        e.ReportError(MB_ICONSTOP);
    });
    session.backend().at(ms(100), [&] {
        const auto boxes = seams::OpenMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        shownText = boxes[0].text;
        const platform::Window* box = session.desktop().find(boxes[0].window);
        screen = session.backend().surface(box->surface())->screen;
        client = box->clientRectInWindow();
        PostMessageA(boxes[0].window, WM_CLOSE, 0, 0);
    });
    session.backend().at(ms(200), [] { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);

    EXPECT_EQ(shownText, c.text);
    ASSERT_GT(platform::Width(client), 0);
    // The text is the one line right of the 32 px icon and above the
    // button; the button's label is inside its 23 px face at the bottom,
    // 12 px above the edge, within its black frame.
    const Pixel ink = platform::SysPixel(COLOR_BTNTEXT);
    const RECT above{client.left + 50, client.top, client.right, client.bottom - 12 - 23 - 6};
    const LONG middle = (client.left + client.right) / 2;
    const RECT button{middle - 33, client.bottom - 12 - 23 + 4, middle + 33, client.bottom - 12 - 4};
    EXPECT_EQ(MaskOf(screen, above, ink), Expected(c.text));
    EXPECT_EQ(MaskOf(screen, button, ink), Expected(c.button));
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedBox, ::testing::ValuesIn(kBoxLanguages),
                         [](const auto& info) {
                             return std::string(*info.param.language ? info.param.language : "English");
                         });

// ---------------------------------------------------------------------------
// Every string the platform and the framework show has its translation in
// every shipped language: a string changed in the code and not in the
// catalogs would show in English.

const char* const kShippedLanguages[] = {"de", "fr", "es", "it", "pt", "nl", "pl", "sv", "ru"};
const char* const kFrameworkStrings[] = {"A required resource was unavailable.",
                                         "An unsupported operation was attempted."};

TEST(ShippedCatalogs, TranslateEveryStringTheUserSees)
{
    for (const char* code : kShippedLanguages) {
        SCOPED_TRACE(code);
        HeadlessSession session;
        UserLanguage language(session.desktop(), code);
        std::vector<std::string> platformStrings{"OK"};
        for (const platform::MenuItem& item : platform::kSystemMenuItems) {
            if (!item.text.empty())
                platformStrings.emplace_back(item.text);
        }
        // gettext hands back the very pointer it was given when it has no translation.
        for (const std::string& english : platformStrings)
            EXPECT_NE(platform::SystemText(english.c_str()), english.c_str()) << english;
        for (const char* english : kFrameworkStrings)
            EXPECT_NE(platform::TranslateText(kFrameworkDomain, english), english) << english;
        // Each item keeps a mnemonic of its own and the shortcut as it is.
        std::vector<char32_t> letters;
        for (const platform::MenuItem& item : platform::kSystemMenuItems) {
            if (item.text.empty())
                continue;
            const platform::MenuText english = platform::ParseMenuText(item.text);
            const platform::MenuText shown = platform::ParseMenuText(platform::SystemText(std::string(item.text).c_str()));
            EXPECT_NE(shown.mnemonic, 0u) << shown.label;
            EXPECT_EQ(std::count(letters.begin(), letters.end(), platform::UpperCaseLetter(shown.mnemonic)), 0)
                << shown.label;
            letters.push_back(platform::UpperCaseLetter(shown.mnemonic));
            EXPECT_EQ(shown.accelerator, english.accelerator) << shown.label;
            // The system font has a glyph for every letter.
            const platform::BitmapFont& font = platform::SystemFont();
            for (std::size_t at = 0; at < shown.label.size();)
                EXPECT_TRUE(font.hasGlyphFor(platform::NextCodePoint(shown.label, at))) << shown.label;
        }
    }
}

// The catalogs speak the user's language while the process's own C locale
// stays what the program made it: "C" until it calls setlocale, as a C
// program starts; and a program that does take another keeps it.
TEST(UserLocale, TranslatesWithoutChangingTheProgramsLocale)
{
    std::setlocale(LC_ALL, "C");
    HeadlessSession session;
    UserLanguage language(session.desktop(), "de");
    EXPECT_STRNE(platform::SystemText("&Close\tAlt+F4"), "&Close\tAlt+F4");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");

    // The program's own choice of a locale does not change the language.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_STRNE(platform::SystemText("&Close\tAlt+F4"), "&Close\tAlt+F4");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
    std::setlocale(LC_ALL, "C");
}

} // namespace
