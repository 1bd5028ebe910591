/*
 * Describes the application's menus as one constant table, from which callers build their menu
 * bars. Each row gives its menu by one of the title constants, then its item text, tag, key
 * character and role. Separators carry empty text, tag 0 and no key. The rows of one menu stay
 * together in the order they are shown. The two accessors return spans over static arrays that
 * live for the whole program.
 */
#include "app/menu_bar.h"

#include "menus/menus.h"

namespace {

// The rows and kTitles share these pointers, so each row's Menu is exactly one of the pointers
// listed in the bar.
constexpr const char* kApp = "Quorvel";
constexpr const char* kEdit = "Bearbeiten";
constexpr const char* kWindow = "Fenster";

using R = app_MenuRole;

// Key equivalents take Control with Shift: Control alone belongs to the
// terminal (Control-C stops output, Control-S pauses it).
constexpr app_MenuRow kRows[] = {
    {kApp, "Über Quorvel", 0, 0, R::About},
    {kApp, "", 0, 0, R::Separator},
    {kApp, "Beenden", 0, 'q', R::Quit},

    {kEdit, "Bild kopieren", t_TagCopyPicture, 'b', R::Tagged},
    {kEdit, "Text kopieren", t_TagCopyText, 'c', R::Tagged},
    {kEdit, "", 0, 0, R::Separator},
    {kEdit, "Drucker löschen", t_TagClearPrinter, 0, R::Tagged},
    {kEdit, "Drucker sichern …", t_TagSavePrinter, 0, R::Tagged},
    {kEdit, "Konsole löschen", t_TagClearConsole, 0, R::Tagged},
    {kEdit, "", 0, 0, R::Separator},
    {kEdit, "Grafik-Aktion", t_TagGraphicAction, 0, R::Tagged},

    {kWindow, "Alle Fenster ausblenden", t_TagHideAll, 0, R::Tagged},
    {kWindow, "Fenster ausblenden", t_TagHideWindow, 'w', R::Tagged},
    {kWindow, "Minimieren", t_TagMinimize, 'm', R::Minimize},
    {kWindow, "Zoomen", t_TagZoom, 0, R::Zoom},
    {kWindow, "Alle nach vorne bringen", t_TagBringAllToFront, 0, R::BringAllToFront},
    {kWindow, "", 0, 0, R::Separator},
    {kWindow, "Hauptfenster zeigen", t_TagShowMain, 0, R::Tagged},
    {kWindow, "Hauptfenster ausblenden", t_TagHideMain, 0, R::Tagged},
    {kWindow, "Einstellungen zeigen", t_TagShowPreferences, 0, R::Tagged},
    {kWindow, "Einstellungen ausblenden", t_TagHidePreferences, 0, R::Tagged},
    {kWindow, "Drucker zeigen", t_TagShowPrinter, 0, R::Tagged},
    {kWindow, "Drucker ausblenden", t_TagHidePrinter, 0, R::Tagged},
    {kWindow, "Zwischenablage zeigen", t_TagShowPasteboard, 0, R::Tagged},
    {kWindow, "Zwischenablage ausblenden", t_TagHidePasteboard, 0, R::Tagged},
    {kWindow, "Konsole zeigen", t_TagShowConsole, 0, R::Tagged},
    {kWindow, "Konsole ausblenden", t_TagHideConsole, 0, R::Tagged},
    {kWindow, "", 0, 0, R::Separator},
    {kWindow, "Grafikfenster 0 zeigen", t_TagShowGraphic(0), 0, R::Tagged},
    {kWindow, "Grafikfenster 0 ausblenden", t_TagHideGraphic(0), 0, R::Tagged},
    {kWindow, "Grafikfenster 1 zeigen", t_TagShowGraphic(1), 0, R::Tagged},
    {kWindow, "Grafikfenster 1 ausblenden", t_TagHideGraphic(1), 0, R::Tagged},
    {kWindow, "Grafikfenster 2 zeigen", t_TagShowGraphic(2), 0, R::Tagged},
    {kWindow, "Grafikfenster 2 ausblenden", t_TagHideGraphic(2), 0, R::Tagged},
    {kWindow, "Grafikfenster 3 zeigen", t_TagShowGraphic(3), 0, R::Tagged},
    {kWindow, "Grafikfenster 3 ausblenden", t_TagHideGraphic(3), 0, R::Tagged},
    {kWindow, "Grafikfenster 4 zeigen", t_TagShowGraphic(4), 0, R::Tagged},
    {kWindow, "Grafikfenster 4 ausblenden", t_TagHideGraphic(4), 0, R::Tagged},
    {kWindow, "Grafikfenster 5 zeigen", t_TagShowGraphic(5), 0, R::Tagged},
    {kWindow, "Grafikfenster 5 ausblenden", t_TagHideGraphic(5), 0, R::Tagged},
    {kWindow, "Grafikfenster 6 zeigen", t_TagShowGraphic(6), 0, R::Tagged},
    {kWindow, "Grafikfenster 6 ausblenden", t_TagHideGraphic(6), 0, R::Tagged},
    {kWindow, "Grafikfenster 7 zeigen", t_TagShowGraphic(7), 0, R::Tagged},
    {kWindow, "Grafikfenster 7 ausblenden", t_TagHideGraphic(7), 0, R::Tagged},
    {kWindow, "", 0, 0, R::Separator},
    // Recorded in the menu queue for the program to act on; nothing else.
    {kWindow, "Programm-Aktion", t_TagProgramAction, 0, R::Tagged},
};

// The bar's order from left to right is application, edit, window. A new menu in kRows needs its
// title constant here as well.
constexpr const char* kTitles[] = {kApp, kEdit, kWindow};

}  // namespace

// The span covers every row in table order, separators included. The array has static storage, so
// the span stays valid after the call and callers may keep it.
std::span<const app_MenuRow> app_MenuRows() { return kRows; }

// This is also a span over static storage. Its length is the number of menus in the bar, three
// here.
std::span<const char* const> app_MenuTitles() { return kTitles; }
