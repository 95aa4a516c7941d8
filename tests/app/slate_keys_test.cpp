// The slate worked with real keys through the X keyboard, as its user works
// it: keys reach the notes from the start, also in notes longer than the box
// shows or than an edit box takes by default, the keys and the wheel reach
// every line, Tab goes round the three controls, "Borrar" sends the notes to
// the Recycle Bin and Ctrl+Z brings them back, and the close command keeps
// what was typed for the next start.
#include <gtest/gtest.h>

#include "tests/app/slate_driver.h"

namespace {

const std::string NOTES = "uno\r\ndos\r\n";

// One slate beside these notes; the site owns it.
std::unique_ptr<slate_site> open_beside(const std::string& notes, std::string* why)
{
    site_list sites = make_sites(1);
    if (!open_sites_with(sites, {notes}, why))
        return nullptr;
    return std::move(sites[0]);
}
#define OPEN_BESIDE(site, notes)                                  \
    std::string why_;                                             \
    std::unique_ptr<slate_site> site = open_beside(notes, &why_); \
    ASSERT_TRUE(site) << why_
#define OPEN_BESIDE_NOTES(site) OPEN_BESIDE(site, NOTES)

// Presses keys and waits until the focus is on control `id`.
void press_to_focus(const slate_process& slate, const std::string& keys, int id)
{
    ASSERT_TRUE(press_x_keys(slate, {"key", "--clearmodifiers", keys})) << keys;
    ASSERT_TRUE(wait_for_focus(slate, id)) << keys << ": focus not on " << id;
}

// Real keys: from the box, Shift+Tab to "Salir", and Space.
void leave_by_keys(const slate_process& slate)
{
    press_to_focus(slate, "shift+Tab", LEAVE_ID);
    ASSERT_TRUE(press_x_keys(slate, {"key", "space"}));
}

TEST(SlateKeys, test_keys_typed_at_once_land_after_the_notes_and_tab_goes_round)
{
    OPEN_BESIDE_NOTES(site);
    const slate_process& slate = site->run.slate;
    // No click first: the space once pressed "Borrar" and erased the notes.
    ASSERT_TRUE(press_x_keys(slate, {"type", "hola mundo"}));
    ASSERT_TRUE(wait_for_box(slate, NOTES + "hola mundo")) << box_text(slate);
    EXPECT_EQ(notes_bytes(site->notes()), NOTES) << "nothing is saved before \"Salir\"";

    const struct {
        const char* keys;
        int focus;
    } round[] = {
        {"Tab", CLEAR_ID},       {"Tab", LEAVE_ID},       {"Tab", BOX_ID},
        {"shift+Tab", LEAVE_ID}, {"shift+Tab", CLEAR_ID}, {"shift+Tab", BOX_ID},
    };
    for (const auto& step : round)
        press_to_focus(slate, step.keys, step.focus);
    // Back in the box by Tab, nothing is selected: a key replaces nothing.
    ASSERT_TRUE(press_x_keys(slate, {"type", "!"}));
    ASSERT_TRUE(wait_for_box(slate, NOTES + "hola mundo!")) << box_text(slate);

    leave_by_keys(slate);
    expect_ended_with(site.get(), NOTES + "hola mundo!\r\n");
}

// Notes of `count` lines of `width` characters each (CR LF not counted).
std::string numbered_lines(int count, size_t width)
{
    std::string notes;
    for (int i = 0; i < count; ++i) {
        std::string line = "nota " + std::to_string(i) + " ";
        line.resize(width, 'x');
        notes += line + "\r\n";
    }
    return notes;
}
const std::string SIXTY_LINES = numbered_lines(60, 12);  // the box shows 26

// Typed at once into notes longer than the box, and longer than an edit
// box's default limit (Windows 32,767 characters, Wine 30,000): every key
// lands where the caret is, and "Salir" keeps notes and keys byte for byte.
TEST(SlateKeys, test_keys_land_in_notes_longer_than_the_box)
{
    const std::string forty_thousand = numbered_lines(500, 78);
    ASSERT_EQ(forty_thousand.size(), 40000u);
    const struct {
        const char* name;
        std::string notes;
        std::vector<std::string> keys;
        std::string box;  // saved as it is, with a line end after it if it has none
    } rows[] = {
        {"60 lines", SIXTY_LINES, {"type", "hola"}, SIXTY_LINES + "hola"},
        {"40,000 characters", forty_thousand, {"type", "x"}, forty_thousand + "x"},
        {"Ctrl+Home first", SIXTY_LINES, {"key", "--clearmodifiers", "ctrl+Home", "type", "inicio "},
         "inicio " + SIXTY_LINES},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OPEN_BESIDE(site, row.notes);
        const slate_process& slate = site->run.slate;
        ASSERT_TRUE(wait_for_focus(slate, BOX_ID));
        ASSERT_TRUE(press_x_keys(slate, row.keys));
        ASSERT_TRUE(wait_for_box(slate, row.box)) << box_text(slate).substr(0, 80);
        leave_by_keys(slate);
        const std::string& box = row.box;
        expect_ended_with(site.get(), box.substr(box.size() - 2) == "\r\n" ? box : box + "\r\n");
    }
}

// In notes longer than the box the arrows, Page Up/Down, Ctrl+Home/End and
// the mouse wheel move the view to every line.  Each step ends in a state
// that only its last key or turn of the wheel gives, so one step's keys are
// all in before the next step's.
TEST(SlateKeys, test_keys_and_wheel_reach_every_line)
{
    OPEN_BESIDE(site, SIXTY_LINES);
    const slate_process& slate = site->run.slate;
    HWND box = slate_control(slate, BOX_ID);
    const int LAST = 60, MIDDLE = -1, TOP = 0, SCROLLED = -2;
    const struct {
        std::vector<std::string> keys;
        int caret_line;  // a line, or MIDDLE: neither the first nor the last
        int first_shown;  // TOP, or SCROLLED: not the first line
    } steps[] = {
        {{"key", "--clearmodifiers", "ctrl+Home"}, 0, TOP},
        {{"key", "--repeat", "40", "Down"}, 40, SCROLLED},
        {{"key", "--clearmodifiers", "ctrl+End"}, LAST, SCROLLED},
        {{"key", "--repeat", "60", "Up"}, 0, TOP},
        {{"key", "Page_Down"}, MIDDLE, SCROLLED},
        {{"key", "--clearmodifiers", "ctrl+Home", "mousemove", "--window", x_window_word(slate), "500",
          "300", "click", "--repeat", "4", "5"},
         0, SCROLLED},
        {{"key", "Page_Up"}, 0, TOP},
    };
    auto reached = [&](int caret_line, int first_shown) {
        int caret = static_cast<int>(SendMessageW(box, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
        int first = static_cast<int>(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
        bool caret_ok = caret_line == MIDDLE ? caret > 0 && caret < LAST : caret == caret_line;
        return caret_ok && (first_shown == SCROLLED ? first > 0 : first == first_shown);
    };
    ASSERT_TRUE(wait_for_focus(slate, BOX_ID));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys.back());
        ASSERT_TRUE(press_x_keys(slate, step.keys));
        ASSERT_TRUE(wait_until([&] { return reached(step.caret_line, step.first_shown); }))
            << "caret on line " << SendMessageW(box, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)
            << ", first line shown " << SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
    }
    leave_by_keys(slate);
    expect_ended_with(site.get(), SIXTY_LINES);
}

TEST(SlateKeys, test_borrar_recycles_the_notes_and_ctrl_z_brings_them_back)
{
    for (bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "Borrar, Ctrl+Z, Salir" : "Borrar, Salir");
        OPEN_BESIDE_NOTES(site);
        const slate_process& slate = site->run.slate;
        ASSERT_TRUE(wait_for_focus(slate, BOX_ID));
        press_to_focus(slate, "Tab", CLEAR_ID);
        // "Borrar" puts the caret back in the box.
        press_to_focus(slate, "space", BOX_ID);
        ASSERT_TRUE(wait_for_box(slate, "")) << box_text(slate);
        EXPECT_EQ(notes_bytes(site->notes()), NO_FILE) << "the notes file after \"Borrar\"";
        EXPECT_EQ(recycled_notes(site->home.path()), NOTES) << "the Recycle Bin";
        if (undo) {
            ASSERT_TRUE(press_x_keys(slate, {"key", "--clearmodifiers", "ctrl+z"}));
            ASSERT_TRUE(wait_for_box(slate, NOTES)) << box_text(slate);
        }
        leave_by_keys(slate);
        expect_ended_with(site.get(), undo ? NOTES : NO_FILE);
    }
}

TEST(SlateKeys, test_alt_f4_keeps_the_typed_text_for_the_next_start)
{
    OPEN_BESIDE_NOTES(site);
    slate_process* slate = &site->run.slate;
    // Closed at once, before the copy's timer has written anything.
    ASSERT_TRUE(press_x_keys(*slate, {"type", "nuevo"}));
    ASSERT_TRUE(wait_for_box(*slate, NOTES + "nuevo")) << box_text(*slate);
    ASSERT_TRUE(press_x_keys(*slate, {"key", "--clearmodifiers", "alt+F4"}));
    EXPECT_EQ(wait_exit(slate), 0);
    EXPECT_EQ(notes_bytes(site->notes()), NOTES) << "the close command saves nothing";

    // The next start shows the text as after a crash, the caret after it.
    close_slate(slate);
    std::string why;
    ASSERT_TRUE(start_slate(site->exe(), site->elsewhere.path(), slate, &why)) << why;
    ASSERT_TRUE(wait_for_box(*slate, NOTES + "nuevo")) << box_text(*slate);
    ASSERT_TRUE(press_x_keys(*slate, {"type", "!"}));
    ASSERT_TRUE(wait_for_box(*slate, NOTES + "nuevo!")) << box_text(*slate);
    leave_by_keys(*slate);
    expect_ended_with(site.get(), NOTES + "nuevo!\r\n");

    // Closed as loaded, the slate leaves no copy.
    close_slate(slate);
    ASSERT_TRUE(start_slate(site->exe(), site->elsewhere.path(), slate, &why)) << why;
    ASSERT_TRUE(wait_for_focus(*slate, BOX_ID));
    ASSERT_TRUE(press_x_keys(*slate, {"key", "--clearmodifiers", "alt+F4"}));
    expect_ended_with(site.get(), NOTES + "nuevo!\r\n");
}

}  // namespace
