#pragma once
// Qt's key and mouse events in the event layer's terms: the classic
// keyboard's hardware key codes, the characters the classic platform reports
// for special keys, and its modifier word.
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <Qt>
#include <optional>

#include "input/event_handlers.h"

// The modifier word (Shift bit 17, Control 18, Alt as Option 19, Meta as
// Command 20, keypad 21).
Int app_QtModifierWord(Qt::KeyboardModifiers modifiers);

// Shift, Control, Alt, Meta and the lock keys: pressing them alone changes
// the modifier state only. Their own bit (0 for keys without one).
bool app_QtIsModifierKey(int key);
Int app_QtModifierKeyBit(int key);

// A key press with the classic key code (-1 when the key has none), the
// characters and the modifier word; Time is left 0 for the caller. Nothing
// for a key that types nothing (no text and no character of its own).
std::optional<t_KeyDescription> app_QtKeyDescription(int key, const QString& text,
                                                     Qt::KeyboardModifiers modifiers);

// Where a picture of width x height pixels shows in a view of viewSize: as
// large as fits with its own shape, centred; the rest of the view is bars.
QRectF app_QtPictureRect(QSize viewSize, Int width, Int height);

// A press at position (view coordinates, y down) in the view of window, which
// has viewSize: the location in the window as the event layer computes with
// it (y up, at the picture's natural size, so that a scaled view still
// reports the picture pixel under the mouse; a press on a bar beside the
// picture counts at its nearest edge), the pressed-buttons mask
// (left 1, right 2, middle 4, back 8, forward 16) and the modifier word;
// Time is left 0.
t_MouseDescription app_QtMouseDescription(uint8_t window, QPointF position, QSize viewSize,
                                          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
