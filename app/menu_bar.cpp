#include "app/menu_bar.h"

namespace {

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

    {kEdit, "Bild kopieren", 110, 'b', R::Tagged},
    {kEdit, "Text kopieren", 111, 'c', R::Tagged},
    {kEdit, "", 0, 0, R::Separator},
    {kEdit, "Drucker löschen", 112, 0, R::Tagged},
    {kEdit, "Konsole löschen", 114, 0, R::Tagged},
    {kEdit, "", 0, 0, R::Separator},
    {kEdit, "Grafik-Aktion", 113, 0, R::Tagged},

    {kWindow, "Alle Fenster ausblenden", 200, 0, R::Tagged},
    {kWindow, "Fenster ausblenden", 201, 'w', R::Tagged},
    {kWindow, "Minimieren", 202, 'm', R::Minimize},
    {kWindow, "Zoomen", 203, 0, R::Zoom},
    {kWindow, "Alle nach vorne bringen", 204, 0, R::BringAllToFront},
    {kWindow, "", 0, 0, R::Separator},
    {kWindow, "Hauptfenster zeigen", 205, 0, R::Tagged},
    {kWindow, "Hauptfenster ausblenden", 206, 0, R::Tagged},
    {kWindow, "Einstellungen zeigen", 207, 0, R::Tagged},
    {kWindow, "Einstellungen ausblenden", 208, 0, R::Tagged},
    {kWindow, "Drucker zeigen", 209, 0, R::Tagged},
    {kWindow, "Drucker ausblenden", 210, 0, R::Tagged},
    {kWindow, "Zwischenablage zeigen", 211, 0, R::Tagged},
    {kWindow, "Zwischenablage ausblenden", 212, 0, R::Tagged},
    {kWindow, "Konsole zeigen", 229, 0, R::Tagged},
    {kWindow, "Konsole ausblenden", 230, 0, R::Tagged},
    {kWindow, "", 0, 0, R::Separator},
    {kWindow, "Grafikfenster 0 zeigen", 213, 0, R::Tagged},
    {kWindow, "Grafikfenster 0 ausblenden", 214, 0, R::Tagged},
    {kWindow, "Grafikfenster 1 zeigen", 215, 0, R::Tagged},
    {kWindow, "Grafikfenster 1 ausblenden", 216, 0, R::Tagged},
    {kWindow, "Grafikfenster 2 zeigen", 217, 0, R::Tagged},
    {kWindow, "Grafikfenster 2 ausblenden", 218, 0, R::Tagged},
    {kWindow, "Grafikfenster 3 zeigen", 219, 0, R::Tagged},
    {kWindow, "Grafikfenster 3 ausblenden", 220, 0, R::Tagged},
    {kWindow, "Grafikfenster 4 zeigen", 221, 0, R::Tagged},
    {kWindow, "Grafikfenster 4 ausblenden", 222, 0, R::Tagged},
    {kWindow, "Grafikfenster 5 zeigen", 223, 0, R::Tagged},
    {kWindow, "Grafikfenster 5 ausblenden", 224, 0, R::Tagged},
    {kWindow, "Grafikfenster 6 zeigen", 225, 0, R::Tagged},
    {kWindow, "Grafikfenster 6 ausblenden", 226, 0, R::Tagged},
    {kWindow, "Grafikfenster 7 zeigen", 227, 0, R::Tagged},
    {kWindow, "Grafikfenster 7 ausblenden", 228, 0, R::Tagged},
    {kWindow, "", 0, 0, R::Separator},
    // Recorded in the menu queue for the program to act on; nothing else.
    {kWindow, "Programm-Aktion", 231, 0, R::Tagged},
};

constexpr const char* kTitles[] = {kApp, kEdit, kWindow};

}  // namespace

std::span<const app_MenuRow> app_MenuRows() { return kRows; }

std::span<const char* const> app_MenuTitles() { return kTitles; }
